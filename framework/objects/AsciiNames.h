#pragma once

#include <juce_core/juce_core.h>

// Names the program means as ASCII (file extensions, XML tag and attribute names, keys, format,
// option and drag names) compare with the letters A to Z and a to z folded, and nothing else.
// JUCE's case functions follow the process's locale, which a host may take from the user: in a
// Turkish one 'I' lowers to a dotless i (U+0131) and 'i' uppers to a dotted I (U+0130), so that
// "AIF" and "aif" would differ. Every other character compares as it is, in every locale.
namespace vesk::ascii
{
constexpr juce::juce_wchar toLower (juce::juce_wchar c) noexcept
{
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

constexpr juce::juce_wchar toUpper (juce::juce_wchar c) noexcept
{
    return c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c;
}

juce::String toLowerCase (const juce::String& text);
juce::String toUpperCase (const juce::String& text);

bool equalsIgnoreCase (juce::StringRef a, juce::StringRef b) noexcept;
bool startsWithIgnoreCase (juce::StringRef text, juce::StringRef start) noexcept;
bool endsWithIgnoreCase (juce::StringRef text, juce::StringRef end) noexcept;

// Whether the file's name ends in the extension, given with its dot or without (".xml" or
// "xml"), in any case: "a.XML" has the extension "xml", "axml" has not.
bool hasFileExtension (const juce::File& file, juce::StringRef extension);

// Whether the file's name ends in one of the extensions (as an audio format lists them).
bool hasAnyFileExtension (const juce::File& file, const juce::StringArray& extensions);
} // namespace vesk::ascii
