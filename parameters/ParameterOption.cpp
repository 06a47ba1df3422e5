/*
 * Builds the fixed named values a parameter offers: one form has a menu listener and an id, the
 * other has an icon name and matches by value only.
 */
#include "parameters/ParameterOption.h"

namespace vesk
{
ParameterOption::ParameterOption (const juce::String& name, Listener* optionListener, juce::int64 optionId,
                                  double optionValue)
    : value (optionValue), id (optionId), listener (optionListener)
{
    setName (name);
}

ParameterOption::ParameterOption (const juce::String& name, const juce::String& optionIconName, double optionValue)
    : value (optionValue), id (0), listener (nullptr)
{
    setName (name);
    iconName = optionIconName;
}
} // namespace vesk
