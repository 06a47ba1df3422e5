#pragma once

#include "parameters/SimpleParameter.h"

namespace vesk
{
// A level in decibels, shown as "-6.00db". Its single-precision copy holds the linear gain
// 10^(dB / 20), and its modulation multiplies. Bipolar around 0 dB.
class DBParameter : public SimpleParameter
{
public:
    DBParameter (const juce::String& name, double minimum, double maximum, double defaultValue);
    ~DBParameter() override;

    void valueChanged (double v) override;
    juce::String valueToText (Parameter* p) override;

    // The leading number of the text; a trailing unit is ignored.
    double textToValue (Parameter* p, const juce::String& text) override;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (DBParameter)
};
} // namespace vesk
