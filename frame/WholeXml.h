#pragma once

#include <juce_core/juce_core.h>

namespace vesk
{
// The deepest nesting of elements a document may have. Nothing the plug-in writes comes near it;
// JUCE's XML reader (and its writer and destructor) recurse once per level, so a document far
// deeper would overflow the stack of whatever thread reads it.
constexpr int maxXmlDepth = 256;

// Reads text as one XML document, the one way every XML the plug-in reads (host states, preset
// files, "default.xml", "path.xml") is parsed. Before JUCE's parser sees the text it is refused
// when it
// - was cut short: JUCE's reader takes a text that ends inside a closing tag as if every open
//   element were closed there, so a file or host state cut at such a point would be read in part;
// - holds a DTD or any other "<!" declaration (JUCE expands the entities a DTD declares without
//   limit, so one entity naming itself recurses forever) or a reference to an entity other than
//   XML's five and character references;
// - nests elements deeper than maxXmlDepth.
// Null when refused or when the text does not parse; whyRefused (when given) then says why.
// With outerElementOnly the root is read without its children.
std::unique_ptr<juce::XmlElement> parseWholeXml (const juce::String& text, bool outerElementOnly = false,
                                                 juce::String* whyRefused = nullptr);

// Reads a file as one XML document through parseWholeXml; only a regular file of at most maxBytes
// is opened (readBoundedTextFile). Null when the file is missing, not such a file, refused or
// unparsable; a file that exists but is not read is reported (reportIgnored).
std::unique_ptr<juce::XmlElement> readWholeXmlFile (const juce::File& file, juce::int64 maxBytes,
                                                    bool outerElementOnly = false);
} // namespace vesk
