/*
 * Checks the ascii helpers for case-insensitive comparison, case conversion, prefix and suffix
 * tests and file extensions. One shared set of expectations runs twice: once as it is, and once
 * under a Turkish locale.
 */
#include "framework/objects/AsciiNames.h"
#include "support/TurkishLocale.h"

#include <gtest/gtest.h>

namespace vesk
{
namespace
{
// Letters A to Z fold, and nothing else: not the Turkish dotted and dotless i (U+0130, U+0131),
// not other letters past ASCII.
void expectAsciiLettersOnlyFold()
{
    const juce::String dottedI = juce::String::fromUTF8 ("\xc4\xb0"), dotlessI = juce::String::fromUTF8 ("\xc4\xb1");
    const juce::String upperUmlaut = juce::String::fromUTF8 ("\xc3\x84"), lowerUmlaut = juce::String::fromUTF8 ("\xc3\xa4");

    // Each entry holds two strings and whether they should compare equal; strings of different
    // lengths never do, and two empty strings do.
    const std::tuple<juce::String, juce::String, bool> equal[] = {
        { "AIF", "aif", true },
        { "KeyMappings", "KEYMAPPINGS", true },
        { "I", "i", true },
        { dottedI, "i", false },
        { dotlessI, "I", false },
        { dotlessI, "i", false },
        { upperUmlaut, lowerUmlaut, false },
        { "x" + lowerUmlaut, "X" + lowerUmlaut, true },
        { "abc", "abcd", false },
        { "abcd", "abc", false },
        { "", "", true },
    };
    for (const auto& [a, b, same] : equal)
        EXPECT_EQ (ascii::equalsIgnoreCase (a, b), same) << a << " / " << b;

    // Only the ASCII letters change; the other characters come back exactly as given.
    EXPECT_EQ (ascii::toLowerCase ("AudioItem " + dottedI + upperUmlaut), "audioitem " + dottedI + upperUmlaut);
    EXPECT_EQ (ascii::toUpperCase ("audioitem " + dotlessI + lowerUmlaut), "AUDIOITEM " + dotlessI + lowerUmlaut);

    struct Ends
    {
        juce::String text, part;
        bool starts, ends;
    };
    // An empty part counts as both a prefix and a suffix, and a part longer than the text counts
    // as neither.
    const Ends ends[] = {
        { "LOOP.AIF", "loop", true, false },
        { "LOOP.AIF", ".aif", false, true },
        { "loop.aif", "LOOP.AIF", true, true },
        { "aif", "LOOP.AIF", false, false },
        { "LOOP.A" + dottedI + "F", ".aif", false, false },
        { "IMPULSE", "", true, true },
    };
    for (const auto& e : ends)
    {
        EXPECT_EQ (ascii::startsWithIgnoreCase (e.text, e.part), e.starts) << e.text << " / " << e.part;
        EXPECT_EQ (ascii::endsWithIgnoreCase (e.text, e.part), e.ends) << e.text << " / " << e.part;
    }

    // An extension matches with or without its leading dot but must match whole, so ".aif" does
    // not match LOOP.AIFF and LOOPAIF has no extension at all.
    const std::tuple<const char*, const char*, bool> extensions[] = {
        { "/s/LOOP.AIF", ".aif", true },
        { "/s/LOOP.AIF", "aif", true },
        { "/s/loop.Aiff", ".aiff", true },
        { "/s/LOOP.AIFF", ".aif", false },
        { "/s/LOOPAIF", "aif", false },
        { "/s/LOOP.AIF", ".wav", false },
        { "/s/PRESET.XML", "xml", true },
    };
    for (const auto& [path, extension, has] : extensions)
        EXPECT_EQ (ascii::hasFileExtension (juce::File (path), extension), has) << path << " " << extension;

    const juce::StringArray formats { ".wav", ".bwf" };
    EXPECT_TRUE (ascii::hasAnyFileExtension (juce::File ("/s/TAKE.BWF"), formats));
    EXPECT_FALSE (ascii::hasAnyFileExtension (juce::File ("/s/TAKE.AIF"), formats));
}
} // namespace

TEST (AsciiNames, OnlyAsciiLettersFold)
{
    expectAsciiLettersOnlyFold();
}

TEST (AsciiNames, OnlyAsciiLettersFoldInATurkishLocale)
{
    // When runsInTurkishLocale reports false, the test returns early and passes without checking
    // anything.
    if (! test::runsInTurkishLocale())
        return;

    expectAsciiLettersOnlyFold();
}
} // namespace vesk
