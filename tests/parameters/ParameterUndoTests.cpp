/*
 * Checks the ways a parameter change enters a VeskHistory and leaves it again through undo and
 * redo. Three are covered: a drag gesture collapsed into one action, setValue given a history, and
 * a preset restored through a ParameterList. Records that outlive their parameter, and
 * context-menu options applied to several controlled parameters, are also covered. HistoryHolder
 * plays an editor that reaches its controls' actions through HistorySource. Each test opens a
 * transaction first, so that all actions grouped under it undo in one step.
 */
#include <gtest/gtest.h>

#include "framework/objects/HistorySource.h"
#include "framework/objects/VeskHistory.h"
#include "parameters/OnOffParameter.h"
#include "parameters/ParameterList.h"
#include "parameters/ParameterOption.h"
#include "parameters/SimpleParameter.h"

#include <functional>

using namespace vesk;

namespace
{
// An editor stand-in: hands its history to the controls inside it.
struct HistoryHolder : public juce::Component, public HistorySource
{
    // The control is made a child of the holder; the menu test passes the control and expects the
    // actions to land in this holder's history.
    HistoryHolder() { addAndMakeVisible (control); }
    VeskHistory* getHistory() override { return &history; }

    VeskHistory history;
    juce::Component control;
};
} // namespace

// beginDrag remembers 0.5. The three setValue calls carry no history, so only createUndoableChange
// records, as one action from 0.5 to 0.8.
TEST (ParameterUndo, AGestureIsOneUndoStep)
{
    VeskHistory history;
    SimpleParameter p ("p", 0.0, 1.0, 0.5);

    history.beginNewTransaction ("p");
    p.beginDrag();
    for (double v : { 0.6, 0.7, 0.8 })
        p.setValue (nullptr, true, v);
    p.createUndoableChange (&history);

    EXPECT_EQ (p.getValue(), 0.8);
    EXPECT_EQ (history.getNumActionsInCurrentTransaction(), 1);
    // The undo description is the transaction name given to beginNewTransaction.
    EXPECT_EQ (history.getUndoDescription(), "p");

    ASSERT_TRUE (history.undo());
    EXPECT_DOUBLE_EQ (p.getValue(), 0.5);
    ASSERT_TRUE (history.redo());
    EXPECT_DOUBLE_EQ (p.getValue(), 0.8);
    EXPECT_FALSE (history.canRedo());
}

// The drag goes to 0.9 and back to 0.5, so start and end are equal and createUndoableChange adds
// nothing.
TEST (ParameterUndo, AGestureEndingWhereItStartedRecordsNothing)
{
    VeskHistory history;
    SimpleParameter p ("p", 0.0, 1.0, 0.5);

    history.beginNewTransaction ("p");
    p.beginDrag();
    p.setValue (nullptr, true, 0.9);
    p.setValue (nullptr, true, 0.5);
    p.createUndoableChange (&history);

    EXPECT_FALSE (history.canUndo());
}

// Each setValue with a history records its own action under its own description. The third call
// leaves the value at 3.0, so it records nothing, and two undos empty the history.
TEST (ParameterUndo, SetValueWithAnUndoManagerRecordsEachChange)
{
    VeskHistory history;
    SimpleParameter p ("p", 0.0, 10.0, 1.0);

    p.setValue (&history, "first", true, 2.0);
    p.setValue (&history, "second", true, 3.0);
    p.setValue (&history, "unchanged", true, 3.0);

    EXPECT_EQ (history.getUndoDescription(), "second");
    history.undo();
    EXPECT_EQ (p.getValue(), 2.0);
    history.undo();
    EXPECT_EQ (p.getValue(), 1.0);
    EXPECT_FALSE (history.canUndo());
}

// Checks that a preset restored through a list becomes one undo step and that a locked parameter
// keeps its value through it.
TEST (ParameterUndo, ARestoredPresetIsOneUndoableStepThatSparesLockedParameters)
{
    VeskHistory history;
    SimpleParameter a ("a", 0.0, 10.0, 1.0), b ("b", 0.0, 10.0, 2.0), c ("c", 0.0, 10.0, 3.0);
    ParameterList list;
    list.setName ("l");
    list.addParameter (&a, {});
    list.addParameter (&b, {});
    list.addParameter (&c, {});

    auto lock = juce::parseXML (R"(<p name="c" value="3" locked="1"/>)");
    // Mode 0 reads the locked flag, which marks c so later preset restores pass it by.
    c.readFromXml (lock.get(), 0, nullptr);

    auto preset = juce::parseXML (R"(<parameters name="l">
        <parameter name="a" value="4"/><parameter name="b" value="5"/><parameter name="c" value="6"/>
    </parameters>)");

    history.beginNewTransaction ("load preset");
    // Mode 1 is the preset mode: a and b change, and locked c stays at 3 although the preset says
    // 6. That leaves two actions in the transaction.
    list.restoreFromXml (preset.get(), 1, &history);

    EXPECT_EQ (a.getValue(), 4.0);
    EXPECT_EQ (b.getValue(), 5.0);
    EXPECT_EQ (c.getValue(), 3.0);
    EXPECT_EQ (history.getNumActionsInCurrentTransaction(), 2);

    // One undo reverts both actions because they share a transaction.
    ASSERT_TRUE (history.undo());
    EXPECT_EQ (a.getValue(), 1.0);
    EXPECT_EQ (b.getValue(), 2.0);
    EXPECT_EQ (c.getValue(), 3.0);
    EXPECT_FALSE (history.canUndo());

    ASSERT_TRUE (history.redo());
    EXPECT_EQ (a.getValue(), 4.0);
    EXPECT_EQ (b.getValue(), 5.0);
    // Empties the list before the stack parameters it points to go out of scope.
    list.clearWithoutDeleting();
}

// Checks that undo and redo whose parameter has been destroyed change nothing; instead they fail
// and empty the whole history.
TEST (ParameterUndo, RecordsOfADestroyedParameterDoNothing)
{
    // Both ways a change enters the history: a user edit and a restored value.
    const std::function<void (SimpleParameter&, VeskHistory&)> records[] = {
        [] (SimpleParameter& p, VeskHistory& history) { p.setValue (&history, true, 1.0); },
        [] (SimpleParameter& p, VeskHistory& history)
        {
            auto saved = juce::parseXML (R"(<parameter name="p" value="1"/>)");
            p.restoreFromContainerXml (saved.get(), 1, &history, {});
        },
    };

    for (const auto& record : records)
    {
        VeskHistory history;
        {
            // p is destroyed at the end of this block while its record stays in the history.
            SimpleParameter p ("p", 0.0, 1.0, 0.0);
            history.beginNewTransaction ("p");
            record (p, history);
            ASSERT_EQ (p.getValue(), 1.0);
            ASSERT_TRUE (history.canUndo());
        }

        // The failed undo empties the history, as juce::UndoManager does for any failed step.
        history.undo();
        EXPECT_FALSE (history.canUndo());
        EXPECT_FALSE (history.canRedo());

        // A redo whose parameter went after the undo fails the same way.
        {
            // This time the record is undone while p exists, and p is gone before the redo.
            SimpleParameter p ("p", 0.0, 1.0, 0.0);
            history.beginNewTransaction ("p");
            record (p, history);
            ASSERT_TRUE (history.undo());
            ASSERT_EQ (p.getValue(), 0.0);
        }

        history.redo();
        EXPECT_FALSE (history.canUndo());
        EXPECT_FALSE (history.canRedo());
    }
}

// Checks that a menu choice made on one on/off parameter is applied to every parameter it
// controls, with each change recorded in the editor's history.
TEST (ParameterUndo, AChosenOptionSetsEveryControlledParameterAsOneStep)
{
    HistoryHolder editor;
    OnOffParameter first ("first", false), second ("second", false);
    juce::Array<juce::WeakReference<Parameter>> controlled { &first, &second };

    juce::PopupMenu menu;
    // The count returned is 3, while the menu shows items 1 and 2.
    EXPECT_EQ (first.addOptionsToMenu (menu, 0), 3);
    juce::Array<int> ids;
    juce::Array<bool> ticked;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        ids.add (it.getItem().itemID);
        ticked.add (it.getItem().isTicked);
    }
    EXPECT_EQ (ids, juce::Array<int> ({ 1, 2 }));
    // Item 1 is ticked because the parameter starts off. Choosing item 2 turns it on.
    EXPECT_EQ (ticked, juce::Array<bool> ({ true, false }));

    editor.history.beginNewTransaction ("switch");
    // Result 2 turns on both controlled parameters, giving one action each in the same
    // transaction.
    first.handleContextMenuResult (2, &editor.control, controlled, 0);
    EXPECT_TRUE (first.isOn());
    EXPECT_TRUE (second.isOn());
    EXPECT_EQ (editor.history.getNumActionsInCurrentTransaction(), 2);

    // A dismissed menu changes nothing.
    first.handleContextMenuResult (0, &editor.control, controlled, 0);
    EXPECT_TRUE (first.isOn());

    ASSERT_TRUE (editor.history.undo());
    EXPECT_FALSE (first.isOn());
    EXPECT_FALSE (second.isOn());
}

// Checks that an option listener returning true takes over the choice: the option's id is selected
// but its value is not applied.
TEST (ParameterUndo, AnOptionListenerMayHandleTheChoiceItself)
{
    struct Handler : public ParameterOption::Listener
    {
        bool parameterOptionQuery (Parameter*, ParameterOption* option) override
        {
            chosen = option->getName();
            return true;
        }
        juce::String chosen;
    };

    Handler handler;
    SimpleParameter p ("p", 0.0, 10.0, 0.0);
    p.addOption (new ParameterOption ("ten", &handler, 42, 10.0));
    juce::Array<juce::WeakReference<Parameter>> controlled { &p };

    // Item 1 is the first and only option, "ten".
    p.handleContextMenuResult (1, nullptr, controlled, 0);

    EXPECT_EQ (handler.chosen, "ten");
    EXPECT_EQ (p.getSelectedOptionId(), 42);
    // The value stays at 0 rather than the option's 10 because the handler returned true.
    EXPECT_EQ (p.getValue(), 0.0);
}
