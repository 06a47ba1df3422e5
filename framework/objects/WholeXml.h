#pragma once

#include <juce_core/juce_core.h>

namespace vesk
{
// The deepest nesting of elements a document may have. Nothing the plug-in writes comes near it;
// code that walks a tree (JUCE's writer, copy and destructor among it) recurses once per level,
// so a document far deeper would overflow the stack of whatever thread walks it.
constexpr int maxXmlDepth = 256;

// The most attributes one element may have. Nothing the plug-in or JUCE writes comes near it;
// each attribute added to a juce::XmlElement walks the ones before it.
constexpr int maxXmlAttributes = 256;

// The most distinct element and attribute names one document may have. The plug-in's files use a
// few dozen; each new name goes into JUCE's one pool of names, which slows with every name added.
constexpr int maxXmlNames = 4096;

// The longest text a block in JUCE's binary XML form (a host's state) may hold, as for files.
constexpr juce::int64 maxBinaryXmlBytes = 16 * 1024 * 1024;

// Reads text as one XML document: the one reader through which every XML from outside (host
// states, preset files, "default.xml", "path.xml", the Standalone's settings) is parsed. It builds
// the juce::XmlElement tree itself, in one pass without recursion, and gives the tree JUCE's
// XmlDocument gives for every document it accepts: names and attribute values as JUCE reads them,
// text elements with white-space-only text left out, CDATA as text, comments and processing
// instructions skipped, "\r\n" read as "\n" in text. It reads in time linear in the text. It
// refuses a text that
// - is not valid UTF-8 (as decodeUtf8Text refuses it; a string holding such bytes can only have
//   been made from raw bytes without that decoding);
// - is cut short (a tag, comment, value or element left open at the end);
// - holds a DTD or any other "<!" declaration, or refers to an entity other than XML's five
//   ("&amp;", "&lt;", "&gt;", "&quot;", "&apos;") and character references;
// - nests elements deeper than maxXmlDepth, gives an element more than maxXmlAttributes, or has
//   more than maxXmlNames distinct names;
// - is not well-formed: a closing tag that does not name the open element, an attribute without
//   quotes or given twice, anything but comments and processing instructions after the root;
// - has text after a processing instruction inside an element (JUCE's reader never ends there).
// Null when refused; whyRefused (when given) then says why. With outerElementOnly the whole text
// is checked the same way but the root is returned without its children.
std::unique_ptr<juce::XmlElement> parseWholeXml (const juce::String& text, bool outerElementOnly = false,
                                                 juce::String* whyRefused = nullptr);

// Takes out of the tree every text that stands beside an element in its parent (before, between or
// after elements, CDATA included): a host state and a preset hold their settings in elements and
// attributes alone, and a sentence typed into a preset file or left by a damaged tag carries
// nothing the plug-in reads. Dropped as they are read, such texts are neither written back into
// the states the host saves nor counted when a preset is compared with the state. Text that is an
// element's only content stays. In time linear in the size of the tree.
void dropTextBesideElements (juce::XmlElement& root);

// Reads a block in JUCE's binary XML form, as juce::AudioProcessor::copyXmlToBinary writes host
// states ("VC2!", the text's length, the UTF-8 text), decoded with decodeUtf8Text and read through
// parseWholeXml. Null when the block is not one, holds less text than its header announces or
// more than maxBinaryXmlBytes, or its text is refused; whyRefused (when given) then says why.
std::unique_ptr<juce::XmlElement> parseBinaryXml (const void* data, size_t sizeInBytes, juce::String* whyRefused = nullptr);

// Reads a file as one XML document through parseWholeXml; only a regular file of at most maxBytes
// is read, and only as UTF-8 (readBoundedTextFile). Null when the file is missing, not such a file, refused or
// unparsable; a file that exists but is not read is reported (reportIgnored), or with
// whyRefused, said there instead (which stays empty for a missing file).
std::unique_ptr<juce::XmlElement> readWholeXmlFile (const juce::File& file, juce::int64 maxBytes,
                                                    bool outerElementOnly = false, juce::String* whyRefused = nullptr);
} // namespace vesk
