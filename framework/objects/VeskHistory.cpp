/*
 * Ties an undo manager to the trash where removed items wait, and lets a component reach it
 * through the nearest HistorySource among its parents. When none is found, the static helpers
 * perform the action at once instead.
 */
#include "framework/objects/VeskHistory.h"

#include "framework/objects/HistorySource.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vesk
{
VeskHistory::VeskHistory (juce::CriticalSection* lock)
    : juce::UndoManager (30000, 30), lockInUse (lock != nullptr ? lock : &ownLock)
{
}

VeskHistory::~VeskHistory()
{
    // The steps go before the items they refer to.
    clear();
}

void VeskHistory::clear()
{
    clearUndoHistory();
    trash.deleteAllItems();
}

void VeskHistory::clearWhileBuilding()
{
    if (canUndo() || canRedo())
        clearUndoHistory();
    trash.deleteAllItems();
}

VeskHistory* VeskHistory::getHistory (juce::Component* c)
{
    if (c == nullptr)
        return nullptr;

    if (auto* source = c->findParentComponentOfClass<HistorySource>())
        return source->getHistory();

    return nullptr;
}

bool VeskHistory::perform (juce::UndoableAction* action, juce::Component* c)
{
    // As with JUCE's UndoManager, the history takes ownership of the action here.
    if (auto* history = getHistory (c))
        return history->perform (action);

    if (action != nullptr)
    {
        // Without a history the action is owned here: it is performed once and deleted when the
        // block ends, and false tells the caller that no history took it.
        std::unique_ptr<juce::UndoableAction> owned (action);
        owned->perform();
    }

    return false;
}

VeskHistory* VeskHistory::beginNewTransaction (const juce::String& name, juce::Component* c)
{
    auto* history = getHistory (c);
    if (history != nullptr)
        history->beginNewTransaction (name);

    return history;
}
} // namespace vesk
