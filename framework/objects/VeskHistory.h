#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include "framework/objects/TrashList.h"

namespace juce
{
class Component;
}

namespace vesk
{
// The undo history of one processor frame: an undo manager (at most 30000 units, at least 30
// transactions kept) with a trash beside it, where removed items wait so that undo can bring
// them back. Components find it through the nearest HistorySource above them.
class VeskHistory : public juce::UndoManager
{
public:
    // Uses the given lock, or a lock of its own when none is given.
    explicit VeskHistory (juce::CriticalSection* lock = nullptr);
    ~VeskHistory() override;

    using juce::UndoManager::beginNewTransaction;
    using juce::UndoManager::perform;

    TrashList& getTrash() { return trash; }
    juce::CriticalSection& getLock() const { return *lockInUse; }

    // Discards every undo step, then deletes every trashed item, last first: no step survives
    // that refers to a deleted item.
    void clear();

    // The same for an instance being built, perhaps on a host's thread while the message thread
    // runs: a history that holds no step is left as it is and tells nobody, as a change message
    // would reach its listeners before the instance is whole.
    void clearWhileBuilding();

    // The history of the nearest HistorySource among the parents of c (c itself is not asked);
    // null for a null component or when there is none.
    static VeskHistory* getHistory (juce::Component* c);

    // Performs the action through the history found from c. Without one the action is performed
    // and deleted at once, and false is returned.
    static bool perform (juce::UndoableAction* action, juce::Component* c);

    // Begins a transaction in the history found from c and returns that history (null: none).
    static VeskHistory* beginNewTransaction (const juce::String& name, juce::Component* c);

private:
    juce::CriticalSection ownLock;
    juce::CriticalSection* lockInUse;
    TrashList trash;

    JUCE_DECLARE_WEAK_REFERENCEABLE (VeskHistory)
};
} // namespace vesk
