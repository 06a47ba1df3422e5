#include "instrument/files/SavedPath.h"

#include <cstring>

namespace vesk
{
namespace
{
const char* const fileScheme = "file://";

bool isContinuation (unsigned char c) { return (c & 0xc0) == 0x80; }

bool isUnescaped (unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
        || c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
}

int hexValue (juce::juce_wchar c)
{
    if (c >= '0' && c <= '9') return (int) (c - '0');
    if (c >= 'a' && c <= 'f') return (int) (c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return (int) (c - 'A' + 10);
    return -1;
}

// A juce::String holding exactly these bytes. (Making one through the UTF-8 decoding
// constructors would measure invalid sequences differently from how it copies them.)
juce::String stringOfBytes (const char* bytes, size_t numBytes)
{
    return juce::String (juce::CharPointer_UTF8 (bytes), juce::CharPointer_UTF8 (bytes + numBytes));
}
} // namespace

bool isWellFormedUtf8 (const char* text, size_t numBytes)
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (text);
    for (size_t i = 0; i < numBytes;)
    {
        const auto lead = bytes[i];
        if (lead == 0)
            return false;
        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        // The lead byte sets the length and the range of the second byte (which rules out
        // overlong forms, surrogates and values past U+10FFFF); the rest are plain continuations.
        size_t length = 0;
        unsigned char low = 0x80, high = 0xbf;
        if (lead >= 0xc2 && lead <= 0xdf)      length = 2;
        else if (lead == 0xe0)                 { length = 3; low = 0xa0; }
        else if (lead >= 0xe1 && lead <= 0xec) length = 3;
        else if (lead == 0xed)                 { length = 3; high = 0x9f; }
        else if (lead >= 0xee && lead <= 0xef) length = 3;
        else if (lead == 0xf0)                 { length = 4; low = 0x90; }
        else if (lead >= 0xf1 && lead <= 0xf3) length = 4;
        else if (lead == 0xf4)                 { length = 4; high = 0x8f; }
        else                                   return false;

        if (numBytes - i < length || bytes[i + 1] < low || bytes[i + 1] > high)
            return false;
        for (size_t k = 2; k < length; ++k)
            if (! isContinuation (bytes[i + k]))
                return false;
        i += length;
    }
    return true;
}

juce::String pathToSavedText (const juce::String& path)
{
    const char* bytes = path.toRawUTF8();
    const auto numBytes = std::strlen (bytes);
    if (isWellFormedUtf8 (bytes, numBytes))
        return path;

    juce::String text (fileScheme);
    text.preallocateBytes (std::strlen (fileScheme) + 3 * numBytes);
    for (size_t i = 0; i < numBytes; ++i)
    {
        const auto c = (unsigned char) bytes[i];
        if (isUnescaped (c))
            text << (char) c;
        else
            text << '%' << juce::String::toHexString ((int) c).paddedLeft ('0', 2).toUpperCase();
    }
    return text;
}

juce::String savedTextToPath (const juce::String& text)
{
    if (! text.startsWith (fileScheme))
        return text;

    // The escaped text is ASCII; its bytes are read one by one.
    const auto escaped = text.substring ((int) std::strlen (fileScheme));
    juce::MemoryBlock bytes;
    for (int i = 0; i < escaped.length(); ++i)
    {
        auto c = escaped[i];
        if (c == '%')
        {
            const auto high = hexValue (escaped[i + 1]);
            const auto low = high < 0 ? -1 : hexValue (escaped[i + 2]);
            if (low < 0)
                return text;
            c = (juce::juce_wchar) (high * 16 + low);
            i += 2;
        }
        else if (c > 0x7f)
        {
            return text;
        }

        const auto byte = (char) c;
        bytes.append (&byte, 1);
    }

    const auto* data = static_cast<const char*> (bytes.getData());
    const auto size = bytes.getSize();

    // Only what saving writes: an absolute path of bytes that are not UTF-8, and no NUL.
    if (size == 0 || data[0] != '/' || std::memchr (data, 0, size) != nullptr || isWellFormedUtf8 (data, size))
        return text;

    return stringOfBytes (data, size);
}
} // namespace vesk
