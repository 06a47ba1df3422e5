/*
 * Shows, reads and steps a parameter as a percentage of its stored value.
 */
#include "parameters/PercentageParameter.h"

namespace vesk
{
PercentageParameter::PercentageParameter (const juce::String& name, double defaultVal, double min, double max)
    : SimpleParameter (name, min, max, defaultVal)
{
    bipolar = true;
    // This divisor is registered for no modifiers, so a wheel notch moves a tenth of the range, or
    // a hundredth with a modifier held through getStepSize's fallback.
    setStepSize (juce::ModifierKeys(), 10.0);
}

juce::String PercentageParameter::valueToText (Parameter* p)
{
    return juce::String (p->getValue() * 100.0, 2) + "%";
}

double PercentageParameter::textToValue (Parameter* p, const juce::String& text)
{
    try
    {
        // Reverses valueToText, so "25%" gives 0.25.
        return text.removeCharacters ("%").getDoubleValue() / 100.0;
    }
    catch (...)
    {
        return p->getValue();
    }
}
} // namespace vesk
