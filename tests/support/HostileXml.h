#pragma once

#include <juce_core/juce_core.h>

#include <cstring>
#include <string>
#include <vector>

// Texts made to take an XML reader past its limits, and the containers the plug-in and the
// stand-alone program read them from.
namespace hostile_xml
{
inline juce::String nested (int depth)
{
    return juce::String::repeatedString ("<a>", depth) + juce::String::repeatedString ("</a>", depth);
}

// Two ways past a guard that counted levels in a second pass over the text, to be put inside a
// root element. JUCE's reader sees depth nested levels in both:
// - a closing tag that holds a quote: JUCE's reader ends it at its first ">", a quote-following
//   pass only after the next quote, behind the levels;
// - "<!-->": JUCE's reader opens a comment there that holds the stray closing tags behind it; a
//   pass that took it for a whole comment counts those tags down below zero first.
inline juce::String quoteInClosingTag (int depth)
{
    return "<w></w \">" + juce::String::repeatedString ("<a>", depth) + "\"" + juce::String::repeatedString ("</a>", depth);
}

inline juce::String strayClosingTagsInComment (int depth)
{
    return "<!-->" + juce::String::repeatedString ("</x>", depth) + "-->" + nested (depth);
}

struct Trick
{
    juce::String name;
    juce::String inner;  // to be put inside a root element
    juce::String reason; // why the plug-in's reader refuses it
};

// Both tricks, just over the depth limit and far beyond what a thread's stack takes.
inline std::vector<Trick> tricks()
{
    std::vector<Trick> all;
    for (int depth : { 300, 30000 })
    {
        all.push_back ({ "quote in a closing tag, " + juce::String (depth) + " levels", quoteInClosingTag (depth),
                         "a closing tag holds more than a name" });
        all.push_back ({ "\"<!-->\" and stray closing tags, " + juce::String (depth) + " levels", strayClosingTagsInComment (depth),
                         "its elements nest deeper than 256 levels" });
    }
    return all;
}

// A string holding bytes exactly as given, however far from UTF-8, as a string made from raw
// bytes without a decoding would hold them; zeros (at least one) follow them.
inline juce::String rawText (const std::string& bytes, size_t zeros = 1)
{
    juce::String text;
    text.preallocateBytes (bytes.size() + zeros);
    auto* storage = const_cast<char*> (text.getCharPointer().getAddress());
    std::memcpy (storage, bytes.data(), bytes.size());
    std::memset (storage + bytes.size(), 0, zeros);
    return text;
}

// A comment after the root holding groups lead bytes with no continuation bytes, each followed by
// "aaa". JUCE's reader finds the comment's end counting such a byte as a character of one byte,
// then steps there counting it as one of four: it goes on three bytes further per group, past the
// end of the text when nothing follows.
inline std::string leadBytesInComment (int groups)
{
    std::string text ("<!--");
    for (int i = 0; i < groups; ++i)
        text += "\xf1" "aaa";
    return text + "-->";
}

// The same comment, and inner where JUCE's reader goes on after it: inside a second comment, so
// that a reader decoding the text any other way never sees inner.
inline std::string hiddenBehindLeadBytes (int groups, const std::string& inner)
{
    return leadBytesInComment (groups) + "<!--" + std::string ((size_t) (3 * groups - 4), 'x') + inner + "-->";
}

// A state in JUCE's binary XML form holding bytes exactly as given, however malformed (JUCE's own
// writer only takes an element).
inline juce::MemoryBlock binaryXml (const std::string& bytes)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356); // "VC2!"
    out.writeInt ((int) bytes.size() + 1);
    out.write (bytes.data(), bytes.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

inline juce::MemoryBlock binaryXml (const juce::String& text)
{
    return binaryXml (std::string (text.toRawUTF8()));
}

inline juce::MemoryBlock binaryXml (const char* text)
{
    return binaryXml (std::string (text));
}

// The stand-alone program's settings in JUCE's XML form with one value.
inline juce::String xmlSettings (const juce::String& name, const juce::String& value)
{
    juce::XmlElement root ("PROPERTIES");
    auto* element = root.createNewChildElement ("VALUE");
    element->setAttribute ("name", name);
    element->setAttribute ("val", value);
    return root.toString();
}

// The same in JUCE's binary form ("PROP"), or packed ("CPRP"), with a second, ordinary value; the
// value's bytes are written as they are.
inline juce::MemoryBlock binarySettings (const juce::String& name, const std::string& value, bool packed = false)
{
    juce::MemoryOutputStream values;
    values.writeInt (2);
    values.writeString ("shouldMuteInput");
    values.writeString ("1");
    values.writeString (name);
    values.write (value.data(), value.size());
    values.writeByte (0);

    juce::MemoryOutputStream file;
    if (packed)
    {
        file.writeInt ((int) juce::ByteOrder::makeInt ('C', 'P', 'R', 'P'));
        juce::GZIPCompressorOutputStream zipped (file, 9);
        zipped.write (values.getData(), values.getDataSize());
    }
    else
    {
        file.writeInt ((int) juce::ByteOrder::makeInt ('P', 'R', 'O', 'P'));
        file.write (values.getData(), values.getDataSize());
    }
    return file.getMemoryBlock();
}

inline juce::MemoryBlock binarySettings (const juce::String& name, const juce::String& value, bool packed = false)
{
    return binarySettings (name, std::string (value.toRawUTF8()), packed);
}

inline juce::MemoryBlock binarySettings (const juce::String& name, const char* value, bool packed = false)
{
    return binarySettings (name, std::string (value), packed);
}

const char* const selfReferencingSetup = R"(<!DOCTYPE D [<!ENTITY e "&e;&e;">]><DEVICESETUP x="&e;"/>)";
} // namespace hostile_xml
