/*
 * Builds a two-option switch on the range 0 to 1, starting at 1 when defaultOn, else 0.
 */
#include "parameters/OnOffParameter.h"

#include "parameters/ParameterOption.h"

namespace vesk
{
OnOffParameter::OnOffParameter (const juce::String& name, bool defaultOn)
    : SimpleParameter (name, 0.0, 1.0, defaultOn ? 1.0 : 0.0)
{
    addOption (new ParameterOption ("off", nullptr, 0, 0.0));
    addOption (new ParameterOption ("on", nullptr, 0, 1.0));
}
} // namespace vesk
