#include "framework/objects/Utf8Text.h"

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
} // namespace

juce::int64 findUtf8Fault (const char* bytes, size_t size, juce::String* why) noexcept
{
    const auto* p = reinterpret_cast<const unsigned char*> (bytes);
    auto fault = [&] (size_t at, const char* what) -> juce::int64
    {
        if (why != nullptr)
            *why = juce::String (what) + " at byte " + juce::String ((juce::int64) at) + " (0x"
                   + juce::String::toHexString ((int) p[at]).toUpperCase() + ")";
        return (juce::int64) at;
    };

    for (size_t i = 0; i < size;)
    {
        const auto lead = p[i];
        if (lead < 0x80)
        {
            ++i;
            continue;
        }
        if (isContinuation (lead))
            return fault (i, "a continuation byte without a lead byte");
        if (lead < 0xc2 || lead > 0xf4)
            return fault (i, lead < 0xc2 ? "an overlong form" : "a byte that UTF-8 never uses");

        const size_t length = lead < 0xe0 ? 2 : (lead < 0xf0 ? 3 : 4);
        // The second byte's range, narrower after the leads that could start an overlong form,
        // a surrogate or a code above U+10FFFF.
        unsigned char low = 0x80, high = 0xbf;
        if (lead == 0xe0)
            low = 0xa0;
        else if (lead == 0xed)
            high = 0x9f;
        else if (lead == 0xf0)
            low = 0x90;
        else if (lead == 0xf4)
            high = 0x8f;

        for (size_t k = 1; k < length; ++k)
        {
            // Cut short only by the end of the text; any other byte where a continuation byte
            // belongs (an ordinary letter after a Latin-1 accent, say) makes it malformed.
            if (i + k >= size)
                return fault (i, "a sequence cut short");
            if (! isContinuation (p[i + k]))
                return fault (i, "a malformed sequence");
            if (k == 1 && (p[i + 1] < low || p[i + 1] > high))
                return fault (i, lead == 0xed ? "an encoded surrogate" : (lead == 0xf4 ? "a code above U+10FFFF" : "an overlong form"));
        }
        i += length;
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
