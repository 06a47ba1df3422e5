#include "HostEars.h"
#include "HostWindow.h"
#include "HostedPlugin.h"
#include "HostedState.h"

#include "tests/support/MessagePump.h"
#include "tests/support/WantSkips.h"
#include "tests/support/WindowSystem.h"

#include <juce_gui_basics/juce_gui_basics.h>

using hosted_state::editorSizeInState;
using hosted_state::stateWithEditorSize;
using vesk::test::pumpUntil;

namespace
{
using Size = juce::Point<int>;

// A host embedding the editor passes it through sizes of its own: GTK's first allocations
// (1 x 10836, then 1 x 1) and the size its own window has, which a person may have made larger
// than the editor in an earlier session (the host keeps it, and fits the editor to it).
// - JUCE's VST3 host hands each to IPlugView::onSize at once, after the plug-in's size constraint
//   (which makes the tiny ones its minimum, 200 wide or 100 high).
// - JUCE's VST2 host sizes the editor's X window, which the plug-in reads from its connection when
//   it next runs, reading the window's size as it is then: each size is left there a moment for
//   the plug-in to take.
// A host does so before the editor has drawn itself, and also after: it gives the editor its
// window's size once its own layout has run.
bool sizesArriveAtOnce (const HostedFormat& format) { return juce::String (format.name) == "VST3"; }

const std::vector<Size> tinySizes { { 1, 10836 }, { 1, 1 } };
const Size hostsWindow { 1100, 806 };

class EditorEmbedding : public testing::TestWithParam<HostedFormat>
{
protected:
    void SetUp() override
    {
        if (! vesk::test::hasDisplay())
            QUELIX_SKIP_WITHOUT_DISPLAY() << "the editor needs a display";

        instance = host.createInstance();
        ASSERT_NE (instance, nullptr) << host.lastError;
        // The saved state a session gives back.
        const auto saved = stateWithEditorSize (*instance, 700, 500);
        ASSERT_GT (saved.getSize(), 0u);
        instance->setStateInformation (saved.getData(), (int) saved.getSize());
    }

    // The host passes the editor through sizes of its own, ending at the last.
    void passThrough (juce::AudioProcessorEditor& editor, const std::vector<Size>& sizes)
    {
        for (auto size : sizes)
        {
            editor.setSize (size.x, size.y);
            if (! sizesArriveAtOnce (GetParam()))
                pumpUntil ([] { return false; }, 300);
        }
    }

    // The host passes the drawn editor through its sizes and fits it to its window, which is
    // larger; then the editor is drawn at that size, and whatever it would have told the host
    // meanwhile has arrived.
    void fitToTheHostsWindow (juce::AudioProcessorEditor& editor)
    {
        waitUntilDrawn (editor);
        passThrough (editor, tinySizes);
        passThrough (editor, { hostsWindow });
        pumpUntil ([&] { return editor.getWidth() == hostsWindow.x && editor.getHeight() == hostsWindow.y; });
        waitUntilDrawn (editor);
        pumpUntil ([] { return false; }, 500);
    }

    // A person drags the host's window to another size: the host hears of it once.
    void expectAResizeToBeToldOnce (HostWindow& window, HostEars& ears, juce::AudioProcessorEditor& editor)
    {
        const auto before = ears.stateChanges();
        ASSERT_TRUE (window.dragToSize (editor, { 640, 480 }, [&] { return editorSizeInState (*instance) == Size (640, 480); }))
            << "no XTest";
        EXPECT_EQ (editorSizeInState (*instance), Size (640, 480));
        EXPECT_TRUE (pumpUntil ([&] { return ears.stateChanges() > before; }));
        pumpUntil ([] { return false; }, 500);
        EXPECT_EQ (ears.stateChanges(), before + 1);
    }

    HostedPlugin host { GetParam() };
    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

// A session opens the editor of an instance whose saved editor size is 700 x 500, in a host
// window a person made larger (1100 x 806). The host passes the editor through tiny sizes and
// gives it 700 x 500 before it has drawn itself, then, once it has, fits it to its window.
// Nothing changed: the host is told nothing, the state keeps its size, and the editor opens at it
// again the next time.
TEST_P (EditorEmbedding, OpeningTellsTheHostNothingAndKeepsTheSavedSize)
{
    HostEars ears (*instance, GetParam());
    HostWindow window;
    for (int opening = 0; opening < 2; ++opening)
    {
        SCOPED_TRACE (opening);
        editor.reset (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        window.setContentNonOwned (editor.get(), true);
        window.setVisible (true);
        passThrough (*editor, tinySizes);
        passThrough (*editor, { { 700, 500 } });
        fitToTheHostsWindow (*editor);

        EXPECT_EQ (editor->getBounds().withZeroOrigin(), juce::Rectangle<int> (hostsWindow.x, hostsWindow.y));
        EXPECT_EQ (ears.stateChanges(), 0);
        EXPECT_EQ (editorSizeInState (*instance), Size (700, 500));

        if (opening == 0)
        {
            window.close (editor);
            editor = window.open (*instance);
            ASSERT_NE (editor, nullptr);
            EXPECT_EQ (editor->getBounds().withZeroOrigin(), juce::Rectangle<int> (700, 500));
            window.close (editor);
        }
    }

    expectAResizeToBeToldOnce (window, ears, *editor);
    window.close (editor);
}

// The session's state is restored with the editor open (from 800 x 600 to its saved 700 x 500):
// the host passes the editor through its sizes again before giving it that one, and fits it to
// its larger window once it has drawn itself: nothing is told, the state keeps the restored size.
TEST_P (EditorEmbedding, ARestoreWhileOpenTellsTheHostNothingAndKeepsTheRestoredSize)
{
    const auto opening = stateWithEditorSize (*instance, 800, 600);
    const auto saved = stateWithEditorSize (*instance, 700, 500);
    instance->setStateInformation (opening.getData(), (int) opening.getSize());

    HostWindow window;
    editor = window.open (*instance);
    ASSERT_NE (editor, nullptr);
    pumpUntil ([] { return false; }, 500);

    HostEars ears (*instance, GetParam());
    instance->setStateInformation (saved.getData(), (int) saved.getSize());
    passThrough (*editor, tinySizes);
    passThrough (*editor, { { 700, 500 } });
    pumpUntil ([&] { return editor->getWidth() == 700 && editor->getHeight() == 500; });
    fitToTheHostsWindow (*editor);

    EXPECT_EQ (ears.stateChanges(), 0);
    EXPECT_EQ (editorSizeInState (*instance), Size (700, 500));

    expectAResizeToBeToldOnce (window, ears, *editor);
    window.close (editor);
}

INSTANTIATE_TEST_SUITE_P (Formats, EditorEmbedding, testing::ValuesIn (hostedFormats()), hostedFormatName);
} // namespace
