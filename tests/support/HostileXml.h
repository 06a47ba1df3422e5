#pragma once

#include <juce_core/juce_core.h>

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

// A state in JUCE's binary XML form holding text exactly as given, however malformed (JUCE's own
// writer only takes an element).
inline juce::MemoryBlock binaryXml (const juce::String& text)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356); // "VC2!"
    out.writeInt ((int) text.getNumBytesAsUTF8() + 1);
    out << text;
    out.writeByte (0);
    return out.getMemoryBlock();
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

// The same in JUCE's binary form ("PROP"), or packed ("CPRP"), with a second, ordinary value.
inline juce::MemoryBlock binarySettings (const juce::String& name, const juce::String& value, bool packed = false)
{
    juce::MemoryOutputStream values;
    values.writeInt (2);
    values.writeString ("shouldMuteInput");
    values.writeString ("1");
    values.writeString (name);
    values.writeString (value);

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

const char* const selfReferencingSetup = R"(<!DOCTYPE D [<!ENTITY e "&e;&e;">]><DEVICESETUP x="&e;"/>)";
} // namespace hostile_xml
