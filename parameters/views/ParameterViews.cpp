/*
 * A parameter's default editor is a slider named by the parameter's name text.
 */
#include "parameters/Parameter.h"

#include "parameters/views/ParameterSlider.h"

namespace vesk
{
juce::Component* Parameter::createComponent()
{
    return new ParameterSlider (1, this, juce::String(), false);
}
} // namespace vesk
