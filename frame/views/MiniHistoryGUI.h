#pragma once

#include "framework/gui/VeskCommandTarget.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vesk
{
class VeskHistory;

// The undo strip of the toolbar: an undo and a redo button labelled with the next step's name,
// each enabled only while that step exists, and a "clear" button that empties the history after
// asking. Undo, redo and clearing run under the lock found above the panel (the frame lock
// inside the editor). Commands 200 and 201 click the undo and redo buttons, so key presses go
// through the same path; the command chain ends here.
class MiniHistoryGUI : public juce::Component,
                       public juce::ChangeListener,
                       public juce::Button::Listener,
                       public VeskCommandTarget
{
public:
    enum CommandIds
    {
        undoCommand = commandIds::panelUndo,
        redoCommand = commandIds::panelRedo
    };

    // Listens to history, which must outlive the panel.
    explicit MiniHistoryGUI (VeskHistory& history);
    ~MiniHistoryGUI() override;

    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void buttonClicked (juce::Button*) override;

    juce::ApplicationCommandTarget* getNextCommandTarget() override;
    void getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform (const InvocationInfo& info) override;

    juce::TextButton& getUndoButton() { return undoButton; }
    juce::TextButton& getRedoButton() { return redoButton; }
    juce::TextButton& getClearButton() { return clearButton; }

    // Empties the history (and its trash) under the panel's lock; what the clear button does once
    // the user said OK.
    void clearHistory();

private:
    void askToClear();

    VeskHistory& history;
    juce::TextButton undoButton;
    juce::TextButton redoButton;
    juce::TextButton clearButton { "clear" };
    // The question the clear button asks, while it is open: it closes with the panel.
    std::unique_ptr<juce::AlertWindow> question;

    JUCE_DECLARE_WEAK_REFERENCEABLE (MiniHistoryGUI)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MiniHistoryGUI)
};
} // namespace vesk
