#pragma once

#include <juce_core/juce_core.h>

namespace vesk
{
// Numbers in saved XML are written with 20 significant digits ("%.20g"), whatever the
// process's locale: 1.7f widened to double is written "1.7000000476837158203".
juce::String formatXmlNumber (double value);

// Writes value as attribute name of element with 20 significant digits.
void setXmlNumber (juce::XmlElement& element, const juce::Identifier& name, double value);
} // namespace vesk
