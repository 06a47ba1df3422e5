#include "parameters/DBParameter.h"

#include <cmath>

namespace vesk
{
DBParameter::DBParameter (const juce::String& name, double min, double max, double defaultVal)
    : SimpleParameter (name, min, max, defaultVal)
{
    bipolar = true;
    centreValue = 0.0;
    iconName = "volume";
    setValue (nullptr, true, getDefaultValue());

    // The base constructor set the value before this kind existed: make the gain copy now.
    valueChanged (getValue());
    setAdditive (false);
}

DBParameter::~DBParameter()
{
    masterReference.clear();
}

void DBParameter::valueChanged (double v)
{
    SimpleParameter::valueChanged (v);
    setValueCopy ((float) std::pow (10.0, getValue() / 20.0));
}

juce::String DBParameter::valueToText (Parameter* p)
{
    return juce::String (p->getValue(), 2) + "db";
}

double DBParameter::textToValue (Parameter*, const juce::String& text)
{
    return text.getDoubleValue();
}
} // namespace vesk
