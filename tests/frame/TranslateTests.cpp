/*
 * Tests the process-wide Translate table: lookups by section and by word or number, $variable$
 * substitution, reading language files under limits, reading a file once, the shipped file's
 * coverage, and replacing the table while another thread reads it. The fixture replaces the table
 * through setTable and empties it after each test, since every test shares the one instance. A
 * missing word gives the "!! section.key !!" marker while a missing number gives an empty text, a
 * rule that several tests rely on.
 */
#include "frame/Translate.h"
#include "instrument/AudioFixtures.h"
#include "support/LogCatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace
{
using vesk::Translate;

// Every test here replaces the process-wide table; the fixture leaves a void table behind.
class TranslateTest : public ::testing::Test
{
protected:
    void TearDown() override { Translate::getInstance()->setTable ({}); }

    // An empty or malformed JSON text parses to a void var, which the table takes as no table at
    // all.
    static void useTable (const char* json) { Translate::getInstance()->setTable (juce::JSON::parse (json)); }
};


TEST_F (TranslateTest, MissingTextsGiveTheMarkerByWordAndNothingByNumber)
{
    struct Case
    {
        const char* table;
        const char* why;
    };
    // In each case neither helpDelay nor EQBand 5 has a usable text; an empty string counts as
    // missing.
    const Case cases[] = {
        { "", "no table" },
        { "[1, 2]", "a table that is no object" },
        { R"({"shared": {"other": "x"}})", "the key is missing" },
        { R"({"other": {"helpDelay": "x"}})", "the section is missing" },
        { R"({"shared": {"helpDelay": ""}, "EQBand": {"5": ""}})", "the texts are empty" },
        { R"({"shared": "flat", "EQBand": 7})", "the sections are no objects" },
    };

    for (const auto& c : cases)
    {
        useTable (c.table);
        // The same missing text answers differently by key type: a word gives the marker, a number
        // gives an empty text.
        EXPECT_EQ (Translate::getText ("shared", "helpDelay"), "!! shared.helpDelay !!") << c.why;
        EXPECT_EQ (Translate::getText ("EQBand", 5), "") << c.why;
    }
}

TEST_F (TranslateTest, EmptySectionReadsTheDefaultSectionButTheMarkerShowsItEmpty)
{
    useTable (R"({"general": {"13": "loop text", "word": "plain"}})");
    // The empty section looks up this default section, yet the marker keeps the section as it was
    // given, empty.
    ASSERT_STREQ (Translate::defaultSection, "general");

    EXPECT_EQ (Translate::getText ("", 13), "loop text");
    EXPECT_EQ (Translate::getText ("", "word"), "plain");
    EXPECT_EQ (Translate::getText ("", "absent"), "!! .absent !!");
    // Even an empty key gives the marker, with both parts empty.
    EXPECT_EQ (Translate::getText ("", ""), "!! . !!");
    EXPECT_EQ (Translate::getText ("", 99), "");
}

TEST_F (TranslateTest, NumbersAndWordsFindTheSameKeysAndAnyValueReadsAsText)
{
    // JSON keys are strings, so the number 0 and the word "0" find the same entry, and values of
    // any type read as text.
    useTable (R"({"OverSampler": {"0": "rate", "3": 42, "1": true}})");

    EXPECT_EQ (Translate::getText ("OverSampler", 0), "rate");
    EXPECT_EQ (Translate::getText ("OverSampler", "0"), "rate");
    EXPECT_EQ (Translate::getText ("OverSampler", 3), "42");
    // true reads as "1".
    EXPECT_EQ (Translate::getText ("OverSampler", 1), "1");
    // A negative number finds nothing and, being a number key, gives an empty text.
    EXPECT_EQ (Translate::getText ("OverSampler", -1), "");
}

TEST_F (TranslateTest, VariablesReplaceEveryExactOccurrence)
{
    useTable (R"({"s": {"twice": "$name$ and $name$", "cased": "$Name$", "plain": "no variables",
                        "unknown": "$other$ stays", "7": "#$n$"}})");

    Translate::Variables variables;
    variables.set ("name", "Quelix");
    variables.set ("n", "3");

    EXPECT_EQ (Translate::getText ("s", "twice", variables), "Quelix and Quelix");
    // Names match by exact case: "$Name$" is not "name", so it stays as written.
    EXPECT_EQ (Translate::getText ("s", "cased", variables), "$Name$");
    EXPECT_EQ (Translate::getText ("s", "plain", variables), "no variables");
    // A variable that is not in the set stays in place, dollar signs included.
    EXPECT_EQ (Translate::getText ("s", "unknown", variables), "$other$ stays");
    EXPECT_EQ (Translate::getText ("s", 7, variables), "#3");
    // Variables leave the missing rules as they are: empty for a number, the marker for a word.
    EXPECT_EQ (Translate::getText ("s", 8, variables), "");
    EXPECT_EQ (Translate::getText ("s", "missing", variables), "!! s.missing !!");
}

TEST_F (TranslateTest, LanguageFilesThatCannotBeReadGiveAVoidTable)
{
    const juce::TemporaryFile temp (".json");
    const auto file = temp.getFile();

    ASSERT_TRUE (file.replaceWithText (R"({"shared": {"helpDelay": "wait"}})"));
    // A successful load replaces the table and returns true.
    EXPECT_TRUE (Translate::getInstance()->loadLanguageFile (file));
    EXPECT_EQ (Translate::getText ("shared", "helpDelay"), "wait");

    // Truncated JSON, an empty file, a top-level string, and bytes that are not text; the last is
    // built with an explicit length of 10 so its embedded zero byte is kept.
    const std::string broken[] = { "{\"shared\": {\"helpDelay\": ", "", "\"just a string\"",
                                   std::string ("\xff\xfe\x00garbage", 10) };
    for (const auto& bytes : broken)
    {
        // The table is filled before each load, so the check shows that a failed load empties it
        // instead of leaving the old one.
        useTable (R"({"shared": {"helpDelay": "wait"}})");
        ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
        EXPECT_FALSE (Translate::getInstance()->loadLanguageFile (file)) << bytes.size() << " bytes";
        EXPECT_EQ (Translate::getText ("shared", "helpDelay"), "!! shared.helpDelay !!") << bytes.size() << " bytes";
    }

    useTable (R"({"shared": {"helpDelay": "wait"}})");
    // A file that does not exist also fails and also empties the table.
    EXPECT_FALSE (Translate::getInstance()->loadLanguageFile (file.getSiblingFile ("does-not-exist.json")));
    EXPECT_EQ (Translate::getText ("shared", "helpDelay"), "!! shared.helpDelay !!");
}

// Language files that would hang, run away or crash a reader that trusted them: each is refused
// at once, with a line saying why, and leaves a void table.
TEST_F (TranslateTest, HostileLanguageFilesAreRefusedWithTheReason)
{
    vesk::testing::TempFolder temp;
    LogCatcher log;

    const auto fifo = temp.file ("fifo.json");
    ASSERT_TRUE (vesk::testing::makeFifo (fifo));
    const auto zero = temp.file ("zero.json");
    // A link to /dev/zero would give an endless stream to a reader that did not check the file
    // type.
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (zero, true));

    auto write = [&] (const char* name, const juce::String& text) {
        const auto f = temp.file (name);
        f.replaceWithText (text);
        return f;
    };
    // Builds a shared section holding helpDelay plus count-1 more keys, count texts in all; keys
    // (3) gives helpDelay, k1 and k2.
    auto keys = [] (int count) {
        juce::MemoryOutputStream out;
        out << "{\"shared\": {\"helpDelay\": \"wait\"";
        for (int i = 1; i < count; ++i)
            out << ", \"k" << i << "\": \"v\"";
        out << "}}";
        return out.toString();
    };

    // Each file goes with a phrase that its log line must contain.
    const std::pair<juce::File, const char*> cases[] = {
        { fifo, "not a regular file" },
        { zero, "not a regular file" },
        { temp.dir, "not a regular file" },
        { write ("deep.json", juce::String::repeatedString ("[", 70000) + juce::String::repeatedString ("]", 70000)), "nests deeper than 64" },
        { write ("deepobjects.json", "{\"shared\": " + juce::String::repeatedString ("{\"a\": ", 70000) + "1" + juce::String::repeatedString ("}", 70001)), "nests deeper than 64" },
        { write ("keys.json", keys (200000)), "more than 10000 texts" },
        { write ("huge.json", "{\"shared\": {\"helpDelay\": \"" + juce::String::repeatedString ("x", 5 * 1024 * 1024) + "\"}}"), "larger than" },
        { write ("string.json", "\"just a string\""), "not well-formed" },
        { write ("array.json", "[\"a\", \"b\"]"), "no object" },
        { write ("broken.json", "{\"shared\": {\"helpDelay\": "), "not well-formed" },
        { write ("long.json", "{\"shared\": {\"n\": 1234567890123456789}}"), "a number of more than 18 digits" },
        { write ("longnegative.json", "{\"shared\": {\"n\": [-99999999999999999999.5]}}"), "a number of more than 18 digits" },
        { write ("longexponent.json", "{\"shared\": {\"n\": 1.5e-2147483648}}"), "exponent has more than 9 digits" },
    };
    for (const auto& [file, reason] : cases)
    {
        // A stale text is set first, so each refusal is seen to empty the table.
        useTable (R"({"shared": {"helpDelay": "stale"}})");
        log.lines.clear();
        EXPECT_FALSE (Translate::getInstance()->loadLanguageFile (file)) << reason;
        EXPECT_EQ (Translate::getText ("shared", "helpDelay"), "!! shared.helpDelay !!") << reason;
        // Exactly one log line for each refused file, holding both the file's path and the reason.
        ASSERT_EQ (log.lines.size(), 1) << reason;
        EXPECT_TRUE (log.lines[0].contains (file.getFullPathName()) && log.lines[0].contains (reason)) << log.lines[0];
    }

    // Just within the limits, a file is read: numbers of as many digits as the parser adds up, long
    // fractions, and long numbers in texts.
    const auto large = write ("large.json", keys (Translate::maxLanguageFileTexts - 1));
    // One text below the limit, so the file is read.
    EXPECT_TRUE (Translate::getInstance()->loadLanguageFile (large));
    EXPECT_EQ (Translate::getText ("shared", "helpDelay"), "wait");
    const auto numbers = write ("numbers.json", "{\"shared\": {\"helpDelay\": \"wait 12345678901234567890\", \"n\": [-123456789012345678, "
                                                "0.12345678901234567890, 1e-123456789, 2E+123456789]}}");
    // An 18-digit negative, a fraction of 20 digits and exponents of nine digits all stay within
    // the limits, and digits inside a string are not counted as a number.
    EXPECT_TRUE (Translate::getInstance()->loadLanguageFile (numbers));
    EXPECT_EQ (Translate::getText ("shared", "helpDelay"), "wait 12345678901234567890");
}

TEST_F (TranslateTest, EachLanguageFileIsReadOncePerTable)
{
    vesk::testing::TempFolder temp;
    const auto file = temp.file ("language.json");
    file.replaceWithText (R"({"shared": {"helpDelay": "one"}})");

    // The first call reads the file and returns true.
    EXPECT_TRUE (Translate::getInstance()->loadLanguageFileOnce (file));
    EXPECT_EQ (Translate::getText ("shared", "helpDelay"), "one");

    file.replaceWithText (R"({"shared": {"helpDelay": "two"}})");
    // A second call for the same file neither reads it nor changes the table, and returns false.
    EXPECT_FALSE (Translate::getInstance()->loadLanguageFileOnce (file));
    EXPECT_EQ (Translate::getText ("shared", "helpDelay"), "one");

    // Asked for directly, the file is read again.
    EXPECT_TRUE (Translate::getInstance()->loadLanguageFile (file));
    EXPECT_EQ (Translate::getText ("shared", "helpDelay"), "two");
}

// The shipped language file holds a text for every lookup the program makes.
TEST_F (TranslateTest, ShippedLanguageFileHasEveryKeyTheProgramLooksUp)
{
    // The language file is read from the install/common folder of the source tree, where it ships.
    const auto file = juce::File (QUELIX_SOURCE_DIR).getChildFile ("install/common").getChildFile (Translate::languageFileName);
    ASSERT_TRUE (Translate::getInstance()->loadLanguageFile (file)) << file.getFullPathName();

    const std::pair<const char*, const char*> words[] = {
        { "shared", "helpDelay" }, { "shared", "signalIsMono" }, { "shared", "dryThrough" },
        { "PresetList", "next" }, { "PresetList", "prev" }, { "PresetList", "load" },
        { "PresetList", "save" }, { "PresetList", "choose" }, { "PresetList", "snapshot" },
        { "AudioPartGUI", "help" },
    };
    for (const auto& [section, key] : words)
        EXPECT_FALSE (Translate::getText (section, key).startsWith ("!!")) << section << "." << key;

    // Numbered keys are checked for a non-empty text, since a missing number gives an empty text
    // rather than the marker; "" is the default section.
    const std::pair<const char*, std::vector<int>> numbers[] = {
        { "OverSampler", { 0, 1, 2, 3 } }, { "EQBand", { 0, 1, 2, 3, 5 } }, { "", { 13, 14, 15, 16 } },
    };
    for (const auto& [section, keys] : numbers)
        for (auto key : keys)
            EXPECT_TRUE (Translate::getText (section, key).isNotEmpty()) << section << "." << key;
}

// Products fill the table on whatever thread builds them while views read it.
TEST_F (TranslateTest, FillingWhileReadingFromAnotherThreadIsSafe)
{
    const auto a = juce::JSON::parse (R"({"s": {"k": "a"}})");
    const auto b = juce::JSON::parse (R"({"s": {"k": "b"}})");
    std::atomic<bool> stop { false };
    Translate::getInstance()->setTable (a);

    // The writer alternates between the two tables as fast as it can until it is told to stop.
    std::thread writer ([&] {
        for (int i = 0; ! stop; ++i)
            Translate::getInstance()->setTable ((i & 1) ? a : b);
    });

    for (int i = 0; i < 20000; ++i)
    {
        // Any answer other than "a" or "b", such as the marker or an empty text, would mean a read
        // found neither table whole.
        const auto text = Translate::getText ("s", "k");
        if (text != "a" && text != "b")
        {
            // Stops at the first failure so the output stays one line.
            ADD_FAILURE() << text;
            break;
        }
    }

    stop = true;
    writer.join();
}
} // namespace
