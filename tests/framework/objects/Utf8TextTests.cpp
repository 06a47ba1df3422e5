#include "framework/objects/Utf8Text.h"

#include <gtest/gtest.h>

#include <string>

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
