#include "HostEars.h"
#include "HostWindow.h"
#include "HostedPlugin.h"
#include "HostedState.h"

#include "tests/support/MessagePump.h"
#include "tests/support/WindowSystem.h"

#include <juce_gui_basics/juce_gui_basics.h>

using hosted_state::editorSizeInState;
using hosted_state::stateWithEditorSize;
using vesk::test::pumpUntil;

namespace
{
using Size = juce::Point<int>;

// A host embedding the editor passes it through sizes of its own before its real one: GTK's first
// allocations (1 x 10836, then 1 x 1) and the size its own window happens to have.
// - JUCE's VST3 host hands each to IPlugView::onSize at once, after the plug-in's size constraint
//   (which makes the tiny ones its minimum, 200 wide or 100 high): all come before the editor can
//   have drawn itself.
// - JUCE's VST2 host sizes the editor's X window, which the plug-in reads from its connection when
//   it next runs, reading the window's size as it is then: each size is left there a moment for
//   the plug-in to take (it may have drawn itself by then). Only sizes no editor can have come.
bool sizesArriveAtOnce (const HostedFormat& format) { return juce::String (format.name) == "VST3"; }

std::vector<Size> sizesPassedThrough (const HostedFormat& format)
{
    if (sizesArriveAtOnce (format))
        return { { 1, 10836 }, { 1, 1 }, { 1100, 806 } };
    return { { 1, 10836 }, { 1, 1 }, { 10836, 1 } };
}

class EditorEmbedding : public testing::TestWithParam<HostedFormat>
{
protected:
    void SetUp() override
    {
        if (! vesk::test::hasDisplay())
            GTEST_SKIP() << "the editor needs a display";

        instance = host.createInstance();
        ASSERT_NE (instance, nullptr) << host.lastError;
        // The saved state a session gives back.
        const auto saved = stateWithEditorSize (*instance, 700, 500);
        ASSERT_GT (saved.getSize(), 0u);
        instance->setStateInformation (saved.getData(), (int) saved.getSize());
    }

    // The host passes the editor through its own sizes, then gives it its real one; then the
    // editor is drawn at its real size, and whatever it would have told the host meanwhile has
    // arrived.
    void passThroughToItsRealSize (juce::AudioProcessorEditor& editor, Size real)
    {
        for (auto size : sizesPassedThrough (GetParam()))
        {
            editor.setSize (size.x, size.y);
            if (! sizesArriveAtOnce (GetParam()))
                pumpUntil ([] { return false; }, 300);
        }
        editor.setSize (real.x, real.y);

        pumpUntil ([&] { return editor.getWidth() == real.x && editor.getHeight() == real.y; });
        waitUntilDrawn (editor);
        pumpUntil ([] { return false; }, 500);
    }

    // After it settled, a person resizes the host's window: the host hears of it once.
    void expectAResizeToBeToldOnce (HostEars& ears, juce::AudioProcessorEditor& editor)
    {
        const auto before = ears.stateChanges();
        editor.setSize (640, 480);
        EXPECT_TRUE (pumpUntil ([&] { return editorSizeInState (*instance) == Size (640, 480); }));
        EXPECT_TRUE (pumpUntil ([&] { return ears.stateChanges() > before; }));
        pumpUntil ([] { return false; }, 500);
        EXPECT_EQ (ears.stateChanges(), before + 1);
    }

    HostedPlugin host { GetParam() };
    std::unique_ptr<juce::AudioPluginInstance> instance;
};

// A session opens the editor of an instance whose saved editor size is 700 x 500; its host
// passes the editor through tiny and odd sizes before giving it that size. Nothing changed: the
// host is told nothing, and the state keeps its size.
TEST_P (EditorEmbedding, OpeningTellsTheHostNothingAndKeepsTheSavedSize)
{
    HostEars ears (*instance, GetParam());
    HostWindow window;
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    window.setContentNonOwned (editor.get(), true);
    window.setVisible (true);
    passThroughToItsRealSize (*editor, { 700, 500 });

    EXPECT_EQ (ears.stateChanges(), 0);
    EXPECT_EQ (editorSizeInState (*instance), Size (700, 500));

    expectAResizeToBeToldOnce (ears, *editor);
    window.close (editor);
}

// The session's state is restored with the editor open (from 800 x 600 to its saved 700 x 500),
// and the host passes the editor through its sizes again before giving it that one: nothing
// is told, the state keeps the restored size.
TEST_P (EditorEmbedding, ARestoreWhileOpenTellsTheHostNothingAndKeepsTheRestoredSize)
{
    const auto opening = stateWithEditorSize (*instance, 800, 600);
    const auto saved = stateWithEditorSize (*instance, 700, 500);
    instance->setStateInformation (opening.getData(), (int) opening.getSize());

    HostWindow window;
    auto editor = window.open (*instance);
    ASSERT_NE (editor, nullptr);
    pumpUntil ([] { return false; }, 500);

    HostEars ears (*instance, GetParam());
    instance->setStateInformation (saved.getData(), (int) saved.getSize());
    passThroughToItsRealSize (*editor, { 700, 500 });

    EXPECT_EQ (ears.stateChanges(), 0);
    EXPECT_EQ (editorSizeInState (*instance), Size (700, 500));

    expectAResizeToBeToldOnce (ears, *editor);
    window.close (editor);
}

INSTANTIATE_TEST_SUITE_P (Formats, EditorEmbedding, testing::ValuesIn (hostedFormats()), hostedFormatName);
} // namespace
