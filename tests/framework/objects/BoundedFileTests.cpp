#include "framework/objects/BoundedFile.h"
#include "frame/AudioProcessorLight.h"
#include "support/HostileXml.h"
#include "support/LogCatcher.h"
#include "support/TurkishLocale.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace
{
using namespace vesk;

juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

// Every character that could take over a terminal, break the line or make it show other than it
// is reaches the log escaped: the C0 and C1 controls, the line and paragraph separators, the
// bidirectional controls and the other invisible format characters (zero-width ones, the tags
// that can carry a hidden text). Ordinary text, accented, in other scripts or emoji, passes as
// it is.
TEST (LogLines, ShowControlAndInvisibleFormatCharactersEscaped)
{
    const std::pair<juce::String, juce::String> cases[] = {
        { utf8 ("a\x1b[2Kb"), "a\\x1b[2Kb" },
        { utf8 ("line\nQuelix: forged\r"), "line\\x0aQuelix: forged\\x0d" },
        { utf8 ("c1 \xc2\x9b" "31m"), "c1 \\x9b31m" },
        { utf8 ("back\\slash"), "back\\\\slash" },
        { utf8 ("evil\xe2\x80\xae" "fdp.exe"), "evil\\u202efdp.exe" },                    // right-to-left override
        { utf8 ("\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad"), "\\u202a\\u202b\\u202c\\u202d" }, // embeddings, pop
        { utf8 ("\xe2\x81\xa6" "x" "\xe2\x81\xa9"), "\\u2066x\\u2069" },                  // isolates
        { utf8 ("\xe2\x80\x8e\xe2\x80\x8f\xd8\x9c"), "\\u200e\\u200f\\u061c" },           // marks
        { utf8 ("zero\xe2\x80\x8bwidth\xef\xbb\xbf"), "zero\\u200bwidth\\ufeff" },
        { utf8 ("soft\xc2\xadhyphen"), "soft\\xadhyphen" },
        { utf8 ("sep\xe2\x80\xa8" "ara\xe2\x80\xa9" "tors"), "sep\\u2028ara\\u2029tors" },
        { utf8 ("tag\xf3\xa0\x80\x81\xf3\xa0\x81\x81"), "tag\\U000e0001\\U000e0041" },    // a hidden "A"
        { utf8 ("caf\xc3\xa9 \xe6\xbc\xa2\xe5\xad\x97 \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xf0\x9f\x8e\xb5"),
          utf8 ("caf\xc3\xa9 \xe6\xbc\xa2\xe5\xad\x97 \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xf0\x9f\x8e\xb5") },
    };
    for (const auto& [text, shown] : cases)
    {
        LogCatcher log;
        writeLogLine (text);
        ASSERT_EQ (log.lines.size(), 1);
        EXPECT_EQ (log.lines[0], shown);
    }
}

// A text from outside is quoted whole up to maxQuotedLength characters and cut to that prefix
// beyond, saying how long it was; a whole line, however it was made, is cut likewise at
// maxLogLineLength. Characters are counted, not bytes.
TEST (LogLines, QuotedTextsAndLinesAreCutToAPrefixThatSaysHowLongTheyWere)
{
    const auto x = [] (int n) { return juce::String::repeatedString ("x", n); };
    const auto e = [] (int n) { return juce::String::repeatedString (utf8 ("\xc3\xa9"), n); };
    const std::pair<juce::String, juce::String> quoted[] = {
        { x (maxQuotedLength), x (maxQuotedLength) },
        { x (maxQuotedLength + 1), x (maxQuotedLength) + "... (257 characters)" },
        { e (300), e (maxQuotedLength) + "... (300 characters)" },
        { {}, {} },
    };
    for (const auto& [text, shown] : quoted)
        EXPECT_EQ (quoteForLog (text), shown);

    const auto huge = x (16 * 1024 * 1024);
    LogCatcher log;
    reportIgnored (huge, "it is a test");
    writeLogLine ("Quelix: a line quoting " + huge + " whole");
    ASSERT_EQ (log.lines.size(), 2);
    EXPECT_EQ (log.lines[0], "Quelix: " + x (maxQuotedLength) + "... (16777216 characters) was ignored: it is a test.");
    EXPECT_EQ (log.lines[1], "Quelix: a line quoting " + x (maxLogLineLength - 23) + "... (16777245 characters)");
}

// A host state refused for a name of 4 MiB (an element's or an attribute's) is logged in one
// short line that names the fault and how long the name was, however it quotes it.
TEST (LogLines, AStateRefusedForAHugeNameIsLoggedInOneShortLine)
{
    const auto name = juce::String::repeatedString ("n", 4 * 1024 * 1024);
    const std::pair<juce::String, const char*> states[] = {
        { "<Quelix><" + name + "></x></Quelix>", "</x> closes <" },
        { "<Quelix " + name + "/>", "'=' is missing after the attribute " },
        { "<Quelix " + name + "=1/>", "the value of " },
        { "<Quelix " + name + "=\"1\" " + name + "=\"2\"/>", "the attribute " },
        { "<" + name + " ?/>", "unexpected '?' in the tag <" },
    };
    AudioProcessorLight processor;
    for (const auto& [state, fault] : states)
    {
        const auto block = hostile_xml::binaryXml (state);
        LogCatcher log;
        processor.setStateInformation (block.getData(), (int) block.getSize());
        ASSERT_EQ (log.lines.size(), 1) << fault;
        EXPECT_LT (log.lines[0].length(), 1000) << fault;
        EXPECT_TRUE (log.lines[0].contains (fault)) << log.lines[0].substring (0, 1000);
        EXPECT_TRUE (log.lines[0].contains (juce::String::repeatedString ("n", maxQuotedLength) + "... (4194304 characters)"))
            << log.lines[0].substring (0, 1000);
    }
}

// The system's descriptions are English whatever the locale; their first letter is lowered as
// English, not as the locale would have it ("ınvalid argument" in a Turkish one).
TEST (LogLines, SystemErrorsReadTheSameInATurkishLocale)
{
    if (! test::runsInTurkishLocale())
        return;

    EXPECT_EQ (describeSystemError (EINVAL), "invalid argument");
    EXPECT_EQ (describeSystemError (EISDIR), "is a directory");
    EXPECT_EQ (describeSystemError (EIO), "input/output error");
}
} // namespace
