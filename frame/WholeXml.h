#pragma once

#include <juce_core/juce_core.h>

namespace vesk
{
// Reads text as one XML document, refusing a text that was cut short. JUCE's XML reader takes a
// text that ends inside a closing tag as if every open element were closed there, so a file or
// host state cut at such a point would otherwise be read in part. Null when the text is cut or
// does not parse. With outerElementOnly the root is read without its children.
std::unique_ptr<juce::XmlElement> parseWholeXml (const juce::String& text, bool outerElementOnly = false);
} // namespace vesk
