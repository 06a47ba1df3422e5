#include "framework/gui/EditorAlert.h"

#include "tests/support/MessagePump.h"
#include "tests/support/WantSkips.h"
#include "tests/support/WindowSystem.h"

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

// An alert shown over an editor, not answered, goes with the editor: nothing of it is left, and
// nothing is modal any more.
TEST (EditorAlert, AnAlertOverAnEditorGoesWithIt)
{
    if (! test::hasDisplay())
        QUELIX_SKIP_WITHOUT_DISPLAY() << "the alert needs a display";

    auto editor = std::make_unique<juce::Component>();
    editor->setSize (400, 300);
    const juce::Component::SafePointer<juce::AlertWindow> alert (showAlertOver (editor.get(), "load preset", "\"x.xml\" was not loaded."));
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getParentComponent(), editor.get());
    EXPECT_TRUE (alert->isCurrentlyModal());

    editor.reset();
    EXPECT_EQ (alert.getComponent(), nullptr) << "the alert outlived its editor";
    test::pumpPending();
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}

// A kept alert closes with its answer, which reaches the callback, or when its holder lets it go
// (its owner goes), calling back nothing; one shown anew closes the one before, unanswered.
TEST (EditorAlert, AKeptAlertClosesWithItsAnswerOrItsHolder)
{
    if (! test::hasDisplay())
        QUELIX_SKIP_WITHOUT_DISPLAY() << "the alert needs a display";

    const auto question = juce::MessageBoxOptions().withTitle ("save preset").withMessage ("replace it?").withButton ("replace").withButton ("cancel");
    juce::Array<int> answers;
    const auto answer = [&answers] (int result) { answers.add (result); };

    auto holder = std::make_unique<std::unique_ptr<juce::AlertWindow>>();
    showKeptAlert (*holder, question, answer);
    juce::Component::SafePointer<juce::AlertWindow> shown (holder->get());
    ASSERT_NE (shown, nullptr);
    EXPECT_TRUE (shown->isOnDesktop());
    EXPECT_TRUE (shown->isCurrentlyModal());
    EXPECT_EQ (shown->getNumButtons(), 2);

    shown->exitModalState (1);
    test::pumpPending();
    EXPECT_EQ (answers, juce::Array<int> ({ 1 }));
    EXPECT_EQ (shown.getComponent(), nullptr);
    EXPECT_EQ (*holder, nullptr);

    showKeptAlert (*holder, question, answer);
    shown = holder->get();
    showKeptAlert (*holder, question, answer);
    EXPECT_EQ (shown.getComponent(), nullptr) << "the alert shown before is still there";
    shown = holder->get();
    holder.reset();
    EXPECT_EQ (shown.getComponent(), nullptr);
    test::pumpPending();
    EXPECT_EQ (answers, juce::Array<int> ({ 1 }));
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}
} // namespace vesk
