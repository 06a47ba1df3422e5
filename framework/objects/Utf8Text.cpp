#include "framework/objects/Utf8Text.h"

#include "framework/objects/AsciiNames.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace vesk
{
namespace
{
bool isContinuation (unsigned char byte) noexcept
{
    return (byte & 0xc0) == 0x80;
}

// What is wrong with the sequence at bytes (available bytes long), which the rule refuses. This
// only names the fault for a person; whether there is one is the rule's to say.
const char* describeFault (const unsigned char* bytes, size_t available) noexcept
{
    const auto lead = bytes[0];
    if (isContinuation (lead))
        return "a continuation byte without a lead byte";
    if (lead < 0xc2)
        return "an overlong form";
    if (lead > 0xf4)
        return "a byte that UTF-8 never uses";

    // A lead byte: a byte after it that is no continuation byte makes its sequence malformed.
    const size_t length = lead < 0xe0 ? 2 : (lead < 0xf0 ? 3 : 4);
    for (size_t k = 1; k < std::min (length, available); ++k)
        if (! isContinuation (bytes[k]))
            return "a malformed sequence";

    // Cut short by the end of the text: continued by the lowest or by the highest continuation
    // bytes (one of which suits any lead), it would be well-formed.
    if (available < length)
    {
        for (const unsigned char filler : { 0x80, 0xbf })
        {
            char continued[4];
            std::memcpy (continued, bytes, available);
            std::memset (continued + available, filler, length - available);
            if (juce::CharPointer_UTF8::getWellFormedSequenceLength (continued, length) == length)
                return "a sequence cut short";
        }
    }

    // The second byte is out of the range the lead allows.
    return lead == 0xed ? "an encoded surrogate" : (lead == 0xf4 ? "a code above U+10FFFF" : "an overlong form");
}
} // namespace

juce::int64 findUtf8Fault (const char* bytes, size_t size, juce::String* why) noexcept
{
    for (size_t i = 0; i < size;)
    {
        // The one rule of well-formed UTF-8 is the checked core's, by which every juce::String
        // is read and filled.
        if (const auto length = juce::CharPointer_UTF8::getWellFormedSequenceLength (bytes + i, size - i); length > 0)
        {
            i += length;
            continue;
        }

        const auto* p = reinterpret_cast<const unsigned char*> (bytes) + i;
        if (why != nullptr)
            *why = juce::String (describeFault (p, size - i)) + " at byte " + juce::String ((juce::int64) i) + " (0x"
                   + ascii::toUpperCase (juce::String::toHexString ((int) *p)) + ")";
        return (juce::int64) i;
    }
    return -1;
}

bool decodeUtf8Text (const void* data, size_t size, juce::String& text, juce::String* whyRefused)
{
    text.clear();
    if (data == nullptr || size == 0)
        return true;

    auto* start = static_cast<const char*> (data);
    if (size >= 3 && std::memcmp (start, "\xef\xbb\xbf", 3) == 0)
    {
        start += 3;
        size -= 3;
    }
    if (const auto* zero = static_cast<const char*> (std::memchr (start, 0, size)))
        size = (size_t) (zero - start);

    juce::String why;
    if (findUtf8Fault (start, size, &why) >= 0)
    {
        if (whyRefused != nullptr)
            *whyRefused = "it is not UTF-8 text: " + why;
        return false;
    }
    if (size > (size_t) std::numeric_limits<int>::max())
    {
        if (whyRefused != nullptr)
            *whyRefused = "it is too long";
        return false;
    }
    text = juce::String::fromUTF8 (start, (int) size);
    return true;
}
} // namespace vesk
