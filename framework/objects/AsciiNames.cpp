/*
 * Changes the case of, and compares, strings with only the ASCII letters folded, through the
 * toLower and toUpper of the header. The conversions apply one of them to every character. The
 * comparisons walk character pointers to the terminator, and the extension checks build on
 * endsWithIgnoreCase.
 */
#include "framework/objects/AsciiNames.h"

namespace vesk::ascii
{
namespace
{
template <juce::juce_wchar (*convert) (juce::juce_wchar) noexcept>
juce::String converted (const juce::String& text)
{
    juce::String result;
    // Folding changes only ASCII letters, which keep their one-byte UTF-8 form, so the result
    // needs exactly as many bytes as the input.
    result.preallocateBytes (text.getNumBytesAsUTF8());
    for (auto c : text)
        result += convert (c);
    return result;
}

// Whether the rest of a equals the rest of b, ASCII letters folded.
bool equalRest (juce::String::CharPointerType a, juce::String::CharPointerType b) noexcept
{
    for (;;)
    {
        const auto c = a.getAndAdvance();
        if (toLower (c) != toLower (b.getAndAdvance()))
            return false;
        // Tested after the comparison, so a match ends only when both strings end together; a
        // shorter b yields 0 against a non-zero c and fails first.
        if (c == 0)
            return true;
    }
}
} // namespace

juce::String toLowerCase (const juce::String& text)
{
    return converted<toLower> (text);
}

juce::String toUpperCase (const juce::String& text)
{
    return converted<toUpper> (text);
}

bool equalsIgnoreCase (juce::StringRef a, juce::StringRef b) noexcept
{
    return equalRest (a.text, b.text);
}

bool startsWithIgnoreCase (juce::StringRef text, juce::StringRef start) noexcept
{
    auto t = text.text;
    for (auto s = start.text; ! s.isEmpty();)
        if (toLower (t.getAndAdvance()) != toLower (s.getAndAdvance()))
            return false;
    return true;
}

bool endsWithIgnoreCase (juce::StringRef text, juce::StringRef end) noexcept
{
    const auto textLength = text.length(), endLength = end.length();
    if (endLength > textLength)
        return false;

    auto t = text.text;
    // The pointer moves by the character count. For example, "a.XML" and "xml" skip 2 characters
    // and compare "XML" with "xml".
    t += textLength - endLength;
    return equalRest (t, end.text);
}

bool hasFileExtension (const juce::File& file, juce::StringRef extension)
{
    const auto name = file.getFileName();
    if (extension.text[0] == '.')
        return endsWithIgnoreCase (name, extension);

    // For example, "a.XML" with "xml" puts the dot at index 1, which is a dot, while "axml" gives
    // index 0, which is 'a'. A name no longer than the extension gives a negative index and fails.
    const auto dot = name.length() - extension.length() - 1;
    return dot >= 0 && name[dot] == '.' && endsWithIgnoreCase (name, extension);
}

bool hasAnyFileExtension (const juce::File& file, const juce::StringArray& extensions)
{
    for (const auto& extension : extensions)
        if (hasFileExtension (file, extension))
            return true;
    return false;
}
} // namespace vesk::ascii
