#pragma once

#include "parameters/SimpleParameter.h"

namespace vesk
{
// A parameter shown and typed as a percentage: 0.5 shows as "50.00%". Bipolar; a wheel notch
// moves it by a tenth of its range.
class PercentageParameter : public SimpleParameter
{
public:
    // The default comes first, unlike the other kinds.
    PercentageParameter (const juce::String& name, double defaultValue, double minimum, double maximum);

    juce::String valueToText (Parameter* p) override;

    // The number in the text without "%", divided by 100 (0 when there is no number).
    double textToValue (Parameter* p, const juce::String& text) override;
};
} // namespace vesk
