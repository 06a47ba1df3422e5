/*
 * Formats doubles for saved XML through std::to_chars, which writes no terminator, so the string
 * is built from the written length; setXmlNumber only wraps it.
 */
#include "framework/objects/XmlNumbers.h"

#include <charconv>

namespace vesk
{
juce::String formatXmlNumber (double value)
{
    char text[64];
    const auto result = std::to_chars (text, text + sizeof (text), value, std::chars_format::general, 20);
    return juce::String (text, (size_t) (result.ptr - text));
}

void setXmlNumber (juce::XmlElement& element, const juce::Identifier& name, double value)
{
    element.setAttribute (name, formatXmlNumber (value));
}
} // namespace vesk
