#include "framework/gui/EditorAlert.h"

#include <gtest/gtest.h>

namespace vesk
{
// Lines are broken between words where they can be and inside a word only where it is wider than
// a line alone; every line fits, nothing is lost but the spaces a break replaces, and a line
// break already there stays.
TEST (EditorAlert, TextIsBrokenIntoLinesThatFit)
{
    const juce::Font font (15.0f);
    const auto longWord = juce::String::repeatedString ("n", 80);
    struct Case
    {
        juce::String text;
        float width;
    };
    for (const auto& c : { Case { "short", 200.0f },
                           Case { "a few words that do not fit on one line at all", 100.0f },
                           Case { "first\nsecond paragraph that goes on", 90.0f },
                           Case { "\"" + longWord + "\" was not saved", 120.0f },
                           Case { longWord, 1.0f },
                           Case { {}, 50.0f } })
    {
        SCOPED_TRACE (c.text);
        const auto wrapped = wrapToWidth (c.text, font, c.width);
        for (const auto& line : juce::StringArray::fromLines (wrapped))
            EXPECT_TRUE (font.getStringWidthFloat (line) <= c.width || line.length() == 1) << line;
        EXPECT_EQ (wrapped.removeCharacters ("\n "), c.text.removeCharacters ("\n "));
        EXPECT_EQ (wrapped.containsChar ('\n'), c.text.containsChar ('\n') || font.getStringWidthFloat (c.text) > c.width);
    }
}

TEST (EditorAlert, LongNamesAreShownByTheirBeginningAndEnd)
{
    EXPECT_EQ (shownName ("kick.xml"), "kick.xml");
    const auto exact = juce::String::repeatedString ("x", maxShownNameLength);
    EXPECT_EQ (shownName (exact), exact);
    const auto name = juce::String::repeatedString ("a", 200) + juce::String::repeatedString ("z", 200) + ".xml";
    const auto shown = shownName (name);
    EXPECT_LE (shown.length(), maxShownNameLength);
    EXPECT_TRUE (shown.startsWith ("aaaa") && shown.endsWith ("zz.xml") && shown.contains ("...")) << shown;
}
} // namespace vesk
