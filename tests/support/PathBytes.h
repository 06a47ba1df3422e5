#pragma once

#include <juce_core/juce_core.h>

#include <cstdio>
#include <string>
#include <vector>

// Paths as the bytes a file system holds: a file name on Linux is any string of bytes but "/" and
// NUL, and a juce::String made from a directory listing keeps them as they are.
namespace vesk::test
{
// A juce::String of exactly these bytes. (Made through JUCE's UTF-8 decoding constructors, bytes
// that are not UTF-8 would be measured differently from how they are copied.)
inline juce::String ofBytes (const std::string& bytes)
{
    return juce::String (juce::CharPointer_UTF8 (bytes.data()), juce::CharPointer_UTF8 (bytes.data() + bytes.size()));
}

inline std::string bytesOf (const juce::String& s) { return s.toRawUTF8(); }
inline std::string bytesOf (const juce::File& f) { return bytesOf (f.getFullPathName()); }

// The bytes as ASCII, others as \xNN, for messages.
inline std::string printable (const std::string& bytes)
{
    std::string text;
    for (const auto b : bytes)
    {
        char escaped[8];
        std::snprintf (escaped, sizeof (escaped), (unsigned char) b < 0x80 ? "%c" : "\\x%02x", (unsigned char) b);
        text += escaped;
    }
    return text;
}

// File names in each form a saved path takes. UTF-8 text is saved as it stands (and reads as
// saved paths always did); other bytes are saved escaped. Each ends in ASCII: JUCE's File trims a
// path's end through its UTF-8 decoding, so it takes a name ending in a stray byte for another.
struct NameForm
{
    const char* name;
    bool isText;
};

inline const std::vector<NameForm>& savedNameForms()
{
    static const std::vector<NameForm> forms {
        { "plain mix", true },
        { "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb5", true }, // two, three and four-byte characters
        { "100%25 sure+more", true },                         // looks escaped, but is text
        { "tab\there & <quote\">", true },                    // what XML escapes
        { "caf\xe9 mix", false },                             // Latin-1
        { "\xa9 take \xb0 1", false },                        // Latin-1 symbols, which are continuation bytes
        { "cesu \xed\xa0\x80", false },                       // an encoded surrogate
        { "50%\xb1+1 & <x>", false },
    };
    return forms;
}
} // namespace vesk::test
