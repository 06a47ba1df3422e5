#include "framework/objects/Utf8Text.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
using namespace vesk;

juce::String decoded (const std::string& bytes, bool& ok, juce::String& why)
{
    juce::String text ("left over");
    ok = decodeUtf8Text (bytes.data(), bytes.size(), text, &why);
    return text;
}

TEST (Utf8Text, DecodesValidTextAtEveryLengthBoundary)
{
    const std::pair<std::string, juce::juce_wchar> characters[] = {
        { "\x7f", 0x7f },          { "\xc2\x80", 0x80 },          { "\xdf\xbf", 0x7ff },
        { "\xe0\xa0\x80", 0x800 }, { "\xed\x9f\xbf", 0xd7ff },    { "\xee\x80\x80", 0xe000 },
        { "\xef\xbf\xbf", 0xffff }, { "\xf0\x90\x80\x80", 0x10000 }, { "\xf4\x8f\xbf\xbf", 0x10ffff },
    };
    for (const auto& [bytes, code] : characters)
    {
        bool ok = false;
        juce::String why;
        const auto text = decoded ("a" + bytes + "b", ok, why);
        ASSERT_TRUE (ok) << code << ": " << why;
        EXPECT_EQ (text.length(), 3) << code;
        EXPECT_EQ (text[1], code);
        EXPECT_EQ (text.getNumBytesAsUTF8(), bytes.size() + 2) << code;
    }

    // A byte order mark is skipped; the text ends at a zero byte; nothing is an empty text.
    const std::pair<std::string, const char*> framed[] = {
        { "\xef\xbb\xbf<a/>", "<a/>" },
        { std::string ("<a/>\0\xf1\xff", 7), "<a/>" },
        { "", "" },
        { std::string ("\0<a/>", 5), "" },
    };
    for (const auto& [bytes, expected] : framed)
    {
        bool ok = false;
        juce::String why;
        EXPECT_EQ (decoded (bytes, ok, why), expected);
        EXPECT_TRUE (ok) << why;
    }
}

TEST (Utf8Text, RefusesEveryFormThatIsNotUtf8AndSaysWhere)
{
    struct Case
    {
        std::string bytes;
        const char* why;
    };
    const Case cases[] = {
        // Cut short only where the text ends; an ordinary byte where a continuation byte belongs
        // (Latin-1 "\xe9" before "r") is a malformed sequence.
        { "ab\xf1", "a sequence cut short at byte 2 (0xF1)" },
        { "ab\xe2\x82", "a sequence cut short at byte 2" },
        { "ab\xf1" "aaa", "a malformed sequence at byte 2 (0xF1)" },
        { "\xc3" "a", "a malformed sequence at byte 0" },
        { "caf\xe9rie", "a malformed sequence at byte 3 (0xE9)" },
        { "\xe2\x82" "a", "a malformed sequence at byte 0" },
        { "\xf0\x9f\x8e" "\xc3\xa9", "a malformed sequence at byte 0" },
        { "a\x80", "continuation byte without a lead byte at byte 1 (0x80)" },
        { "a\xbf\xbf", "continuation byte without a lead byte at byte 1" },
        { "\xc2\x80\x80", "continuation byte without a lead byte at byte 2" },
        { "\xc0\xaf", "overlong form at byte 0 (0xC0)" },
        { "\xc1\xbf", "overlong form at byte 0 (0xC1)" },
        { "\xe0\x80\xaf", "overlong form" },
        { "\xe0\x9f\xbf", "overlong form" },
        { "\xf0\x8f\xbf\xbf", "overlong form" },
        { "\xed\xa0\x80", "encoded surrogate" },
        { "\xed\xbf\xbf", "encoded surrogate" },
        { "\xf4\x90\x80\x80", "above U+10FFFF" },
        { "\xf5\x80\x80\x80", "never uses at byte 0 (0xF5)" },
        { "\xf8\x88\x80\x80\x80", "never uses" },
        { "\xfc\x84\x80\x80\x80\x80", "never uses" },
        { "\xfe", "never uses" },
        { "x\xff", "never uses at byte 1 (0xFF)" },
        { "\xef\xbb\xbf\xff", "never uses at byte 0" }, // counted after the byte order mark
    };
    for (const auto& c : cases)
    {
        bool ok = true;
        juce::String why;
        EXPECT_TRUE (decoded (c.bytes, ok, why).isEmpty()) << c.why;
        EXPECT_FALSE (ok) << c.why;
        EXPECT_TRUE (why.startsWith ("it is not UTF-8 text: ") && why.contains (c.why)) << c.why << ": " << why;
    }
}
} // namespace

namespace
{
// Text from outside is checked by the same reading that every juce::String is made by: bytes pass
// exactly when a juce::String holds them byte for byte (a string made from bytes that are not
// UTF-8 holds U+FFFD in their place). Every string of one and two bytes, and of three and four
// bytes drawn from the bytes at the edges of UTF-8's ranges.
TEST (Utf8Text, PassesExactlyWhatAJuceStringHoldsByteForByte)
{
    std::vector<unsigned char> edges { 0x01, 0x41, 0x7f, 0x80, 0x8f, 0x90, 0x9f, 0xa0, 0xbf, 0xc0, 0xc1, 0xc2, 0xdf,
                                       0xe0, 0xe1, 0xec, 0xed, 0xee, 0xef, 0xf0, 0xf1, 0xf3, 0xf4, 0xf5, 0xff };
    std::vector<unsigned char> all;
    for (int b = 1; b < 256; ++b)
        all.push_back ((unsigned char) b);

    int checked = 0, disagreements = 0;
    std::string bytes;
    const std::function<void (size_t, const std::vector<unsigned char>&)> each = [&] (size_t length, const std::vector<unsigned char>& from) {
        if (bytes.size() == length)
        {
            const auto held = juce::String::fromUTF8 (bytes.data(), (int) bytes.size());
            const bool passes = findUtf8Fault (bytes.data(), bytes.size()) < 0;
            if (passes != (std::string (held.toRawUTF8()) == bytes) && ++disagreements <= 5)
                ADD_FAILURE() << "bytes " << juce::String::toHexString (bytes.data(), (int) bytes.size()) << (passes ? " pass" : " fail");
            ++checked;
            return;
        }
        for (const auto b : from)
        {
            bytes.push_back ((char) b);
            each (length, from);
            bytes.pop_back();
        }
    };
    each (1, all);
    each (2, all);
    each (3, edges);
    each (4, edges);
    EXPECT_EQ (disagreements, 0);
    EXPECT_EQ (checked, 255 + 255 * 255 + 25 * 25 * 25 + 25 * 25 * 25 * 25);
}
} // namespace
