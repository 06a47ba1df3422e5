#include "frame/views/MiniHistoryGUI.h"

#include "framework/gui/EditorAlert.h"
#include "framework/objects/LockSource.h"
#include "framework/objects/VeskHistory.h"

namespace vesk
{
MiniHistoryGUI::MiniHistoryGUI (VeskHistory& historyToShow)
    : history (historyToShow)
{
    addAndMakeVisible (undoButton);
    undoButton.addListener (this);
    undoButton.setTooltip ("undo the last action");

    addAndMakeVisible (redoButton);
    redoButton.addListener (this);

    addAndMakeVisible (clearButton);
    clearButton.addListener (this);

    commands.add (undoCommand, redoCommand);

    history.addChangeListener (this);
    changeListenerCallback (&history);
}

MiniHistoryGUI::~MiniHistoryGUI()
{
    history.removeChangeListener (this);
    masterReference.clear();
}

void MiniHistoryGUI::resized()
{
    const int w = getWidth(), h = getHeight();

    if (w > h)
    {
        // Undo on the left, redo beside it, the clear button in a slot at the right end as wide
        // as its text.
        const int clearWidth = juce::jmin (clearButton.getBestWidthForHeight (h), w / 3);
        const int half = (w - clearWidth) / 2;
        undoButton.setBounds (0, 0, half, h);
        redoButton.setBounds (undoButton.getRight(), 0, half, h);
        clearButton.setBounds (w - clearWidth, 0, clearWidth, h);
    }
    else
    {
        // Redo on top, undo underneath, the clear button in a row at the bottom.
        const int clearHeight = juce::jmin (juce::jmax (w / 3, 18), h / 3);
        const int half = (h - clearHeight) / 2;
        redoButton.setBounds (0, 0, w, half);
        undoButton.setBounds (0, redoButton.getBottom(), w, half);
        clearButton.setBounds (0, h - clearHeight, w, clearHeight);
    }
}

void MiniHistoryGUI::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // A host's restore clears the history on the host's thread, under the history's lock: the
    // history is read under it too, and the buttons are set after.
    bool canUndo = false, canRedo = false;
    juce::String undoText, redoText;
    {
        const juce::ScopedLock sl (history.getLock());
        canUndo = history.canUndo();
        canRedo = history.canRedo();
        undoText = history.getUndoDescription();
        redoText = history.getRedoDescription();
    }
    undoButton.setEnabled (canUndo);
    undoButton.setButtonText ("undo: " + undoText);
    redoButton.setEnabled (canRedo);
    redoButton.setButtonText ("redo: " + redoText);
}

void MiniHistoryGUI::buttonClicked (juce::Button* button)
{
    if (button == &undoButton)
    {
        const juce::ScopedLock sl (LockSource::getLock (this));
        history.undo();
    }
    else if (button == &redoButton)
    {
        const juce::ScopedLock sl (LockSource::getLock (this));
        history.redo();
    }
    else if (button == &clearButton)
    {
        askToClear();
    }
}

void MiniHistoryGUI::askToClear()
{
    // The question waits without holding the lock, so blocks go on being processed meanwhile;
    // the lock is taken only around the clear itself.
    showKeptAlert (question,
                   juce::MessageBoxOptions()
                       .withIconType (juce::MessageBoxIconType::InfoIcon)
                       .withTitle ("clear history")
                       .withMessage ("after this you can not undo or redo anything! procceed?")
                       .withButton ("OK")
                       .withButton ("Cancel"),
                   [this] (int result) {
                       if (result != 0)
                           clearHistory();
                   });
}

void MiniHistoryGUI::clearHistory()
{
    const juce::ScopedLock sl (LockSource::getLock (this));
    history.clear();
}

juce::ApplicationCommandTarget* MiniHistoryGUI::getNextCommandTarget()
{
    return nullptr;
}

void MiniHistoryGUI::getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result)
{
    const auto key = [] (const char* description) {
        return juce::KeyPress::createFromDescription (description).getKeyCode();
    };

    if (commandID == undoCommand)
    {
        result.setInfo ("undo", "undo last action", "edit", 0);
        result.addDefaultKeypress (key ("CTRL + Z"), juce::ModifierKeys::ctrlModifier);
    }
    else if (commandID == redoCommand)
    {
        result.setInfo ("redo", "redo last action", "edit", 0);
        result.addDefaultKeypress (key ("CTRL + Y"), juce::ModifierKeys::ctrlModifier);
    }
}

bool MiniHistoryGUI::perform (const InvocationInfo& info)
{
    if (info.commandID == undoCommand)
        undoButton.triggerClick();
    else if (info.commandID == redoCommand)
        redoButton.triggerClick();
    else
        return false;

    return true;
}
} // namespace vesk
