/*
 * Checks the mini history panel against a frame's history: button texts and enabled states after
 * edits, undo and redo that wait for the host's lock, its two commands and their info, its layout
 * at wide, tall and zero sizes, and the clear button's confirmation question. PanelHost sets the
 * panel inside a LockSource, as an editor holds it; ButtonState and stateOf fold the two labelled
 * buttons into one comparable value, and PrintTo lets gtest print it when a check fails. Each
 * panel state is read only after the history's pending messages are dispatched.
 */
#include "tests/frame/views/EditorFixtures.h"
#include "tests/support/WantSkips.h"
#include "tests/support/WindowSystem.h"

#include "frame/views/MiniHistoryGUI.h"
#include "framework/objects/LockSource.h"

using namespace frame_test;
using vesk::MiniHistoryGUI;

namespace
{
// The panel inside a component that hands out a lock, as the editor does.
struct PanelHost : juce::Component, vesk::LockSource
{
    // The panel is a child of this host, the LockSource whose lock its undo and redo are checked
    // against.
    explicit PanelHost (vesk::VeskHistory& history) : panel (history) { addAndMakeVisible (panel); }
    juce::CriticalSection& getLock() override { return lock; }
    using vesk::LockSource::getLock;

    juce::CriticalSection lock;
    MiniHistoryGUI panel;
};

struct ButtonState
{
    juce::String undo, redo;
    bool undoEnabled, redoEnabled;
    bool operator== (const ButtonState& o) const
    {
        return undo == o.undo && redo == o.redo && undoEnabled == o.undoEnabled && redoEnabled == o.redoEnabled;
    }
};

// gtest finds this by argument-dependent lookup and prints, for example, "[undo: raise level on |
// redo:  off]".
void PrintTo (const ButtonState& s, std::ostream* os)
{
    *os << "[" << s.undo << (s.undoEnabled ? " on" : " off") << " | " << s.redo << (s.redoEnabled ? " on" : " off") << "]";
}

ButtonState stateOf (MiniHistoryGUI& panel)
{
    return { panel.getUndoButton().getButtonText(), panel.getRedoButton().getButtonText(),
             panel.getUndoButton().isEnabled(), panel.getRedoButton().isEnabled() };
}

TEST (UndoPanel, ButtonsFollowTheHistoryAndItsLock)
{
    EditorInstance instance;
    auto& history = instance.frame->getHistory();
    PanelHost host (history);
    auto& panel = host.panel;

    // A fresh history shows both labels with no action name, and both buttons disabled.
    EXPECT_EQ (stateOf (panel), (ButtonState { "undo: ", "redo: ", false, false }));
    EXPECT_EQ (panel.getUndoButton().getTooltip(), "undo the last action");

    // The panel follows the history through its messages, so they are dispatched before the panel
    // is read.
    instance.product->editLevel (0.9, "raise level");
    history.dispatchPendingMessages();
    EXPECT_EQ (stateOf (panel), (ButtonState { "undo: raise level", "redo: ", true, false }));

    // Undo brings the level back to 0.5, its value before the edit, but only after the host's lock
    // is free.
    expectWaitsForLock (host.lock, [&] { panel.getUndoButton().triggerClick(); vesk::test::pumpPending(); },
                        [&] { return instance.product->level == 0.5; });
    history.dispatchPendingMessages();
    EXPECT_EQ (stateOf (panel), (ButtonState { "undo: ", "redo: raise level", false, true }));

    expectWaitsForLock (host.lock, [&] { panel.getRedoButton().triggerClick(); vesk::test::pumpPending(); },
                        [&] { return instance.product->level == 0.9; });

    // The panel's own commands click the same buttons.
    juce::Array<juce::CommandID> ids;
    panel.getAllCommands (ids);
    // The panel answers for ids 200 and 201, and passes unknown commands to no further target.
    EXPECT_EQ (ids, juce::Array<juce::CommandID> ({ 200, 201 }));
    EXPECT_EQ (panel.getNextCommandTarget(), nullptr);
    EXPECT_TRUE (panel.perform (juce::ApplicationCommandTarget::InvocationInfo (MiniHistoryGUI::undoCommand)));
    vesk::test::pumpPending();
    EXPECT_EQ (instance.product->level, 0.5);
    // An id the panel does not know returns false and does nothing.
    EXPECT_FALSE (panel.perform (juce::ApplicationCommandTarget::InvocationInfo (9)));
}

TEST (UndoPanel, CommandInfo)
{
    EditorInstance instance;
    MiniHistoryGUI panel (instance.frame->getHistory());

    struct Case
    {
        int id;
        const char* name;
        const char* description;
        juce::KeyPress key;
    };
    // Undo is Ctrl-Z and redo is Ctrl-Y, both in the "edit" category with no flags.
    for (auto c : { Case { 200, "undo", "undo last action", juce::KeyPress ('Z', juce::ModifierKeys::ctrlModifier, 0) },
                    Case { 201, "redo", "redo last action", juce::KeyPress ('Y', juce::ModifierKeys::ctrlModifier, 0) } })
    {
        juce::ApplicationCommandInfo info (c.id);
        panel.getCommandInfo (c.id, info);
        EXPECT_EQ (info.shortName, c.name);
        EXPECT_EQ (info.description, c.description);
        EXPECT_EQ (info.categoryName, "edit");
        EXPECT_EQ (info.flags, 0);
        ASSERT_EQ (info.defaultKeypresses.size(), 1);
        EXPECT_EQ (info.defaultKeypresses[0], c.key);
    }

    juce::ApplicationCommandInfo other (9);
    panel.getCommandInfo (9, other);
    // For an unknown id the info is left empty.
    EXPECT_TRUE (other.shortName.isEmpty());
}

TEST (UndoPanel, Layout)
{
    using R = juce::Rectangle<int>;
    EditorInstance instance;
    MiniHistoryGUI panel (instance.frame->getHistory());

    // Wide: undo and redo share what the clear slot at the right end leaves.
    panel.setSize (200, 18);
    const int clearWidth = panel.getClearButton().getBestWidthForHeight (18);
    ASSERT_GT (clearWidth, 10);
    // Integer division: if clear took 41, undo and redo would each get 79, with one pixel unused
    // before clear at 159.
    const int half = (200 - clearWidth) / 2;
    EXPECT_EQ (panel.getUndoButton().getBounds(), R (0, 0, half, 18));
    EXPECT_EQ (panel.getRedoButton().getBounds(), R (half, 0, half, 18));
    EXPECT_EQ (panel.getClearButton().getBounds(), R (200 - clearWidth, 0, clearWidth, 18));

    // Tall: redo on top, undo below it, clear at the bottom.
    panel.setSize (60, 120);
    // At 60 by 120 the clear button keeps 20 at the bottom, and redo and undo split the other 100
    // into 50 each.
    EXPECT_EQ (panel.getRedoButton().getBounds(), R (0, 0, 60, 50));
    EXPECT_EQ (panel.getUndoButton().getBounds(), R (0, 50, 60, 50));
    EXPECT_EQ (panel.getClearButton().getBounds(), R (0, 100, 60, 20));

    // No room at all: nothing gets a negative size.
    panel.setSize (0, 18);
    // At width 0 every button ends up 0 wide, none negative.
    for (auto* b : { &panel.getUndoButton(), &panel.getRedoButton(), &panel.getClearButton() })
        EXPECT_EQ (b->getWidth(), 0);
}

TEST (UndoPanel, ClearAsksFirst)
{
    if (! vesk::test::hasDisplay())
        QUELIX_SKIP_WITHOUT_DISPLAY() << "the question needs a display";

    EditorInstance instance;
    auto& history = instance.frame->getHistory();
    PanelHost host (history);
    auto& panel = host.panel;
    instance.product->editLevel (0.9, "raise level");
    history.dispatchPendingMessages();
    const auto before = stateOf (panel);

    // The clear button asks first, in a modal AlertWindow named "clear history".
    panel.getClearButton().triggerClick();
    vesk::test::pumpPending();
    auto* question = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (question->getName(), "clear history");

    // The lock is not held while the question waits: another thread can take it.
    bool free = false;
    // tryEnter on another thread shows the lock is free while the question is open; the lock is
    // released again at once.
    std::thread other ([&] { free = host.lock.tryEnter(); if (free) host.lock.exit(); });
    other.join();
    EXPECT_TRUE (free);

    // Answer 0, Cancel, leaves the history and the buttons as they were.
    ASSERT_TRUE (answerAlert (0));
    history.dispatchPendingMessages();
    EXPECT_EQ (stateOf (panel), before);
    EXPECT_TRUE (history.canUndo());

    panel.getClearButton().triggerClick();
    vesk::test::pumpPending();
    // Answer 1, OK, empties the history, so both buttons turn off.
    ASSERT_TRUE (answerAlert (1));
    history.dispatchPendingMessages();
    EXPECT_EQ (stateOf (panel), (ButtonState { "undo: ", "redo: ", false, false }));
    EXPECT_FALSE (history.canUndo());
}

// The question of the clear button, still open when the panel goes (its editor closes), goes with
// it, unanswered: the history is as it was.
TEST (UndoPanel, AnOpenQuestionGoesWithThePanel)
{
    if (! vesk::test::hasDisplay())
        QUELIX_SKIP_WITHOUT_DISPLAY() << "the question needs a display";

    EditorInstance instance;
    auto& history = instance.frame->getHistory();
    instance.product->editLevel (0.9, "raise level");
    auto host = std::make_unique<PanelHost> (history);
    // The question is left open on purpose, so that the panel is destroyed while it is still
    // showing.
    host->panel.getClearButton().triggerClick();
    vesk::test::pumpPending();
    const juce::Component::SafePointer<juce::Component> question (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (dynamic_cast<juce::AlertWindow*> (question.getComponent()), nullptr);

    // The SafePointer turns null once the alert is deleted, which shows the question went with the
    // panel.
    host.reset();
    EXPECT_EQ (question.getComponent(), nullptr) << "the question outlived its panel";
    vesk::test::pumpPending();
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    EXPECT_TRUE (history.canUndo());
}
} // namespace
