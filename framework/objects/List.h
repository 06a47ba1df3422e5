#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "framework/objects/ListItemFactory.h"
#include "framework/objects/LockSource.h"
#include "framework/objects/VirtualDragAndDropTarget.h"

namespace vesk
{
class ListItem;
class VeskHistory;

// An ordered collection of list items with a selection, an optional item factory, its own lock
// (its answer as a LockSource) and a weak link to the history its undoable edits go to.
// A List does not own its items; OwnedList does.
class List : public virtual juce::ChangeBroadcaster,
             public virtual VirtualDragAndDropTarget,
             public virtual LockSource
{
public:
    explicit List (VeskHistory* history = nullptr);
    ~List() override;

    virtual VeskHistory* getHistory() const;

    // Links the list to the history; null or the current history changes nothing.
    virtual void setHistory (VeskHistory* newHistory);

    virtual int size() const = 0;
    virtual ListItem* getItem (int index) const = 0;

    // The last item, null for an empty list.
    virtual ListItem* getLastItem() const;

    // A new item from the factory, appended undoably (so undo moves it into the trash).
    // Null without a factory or when it makes none.
    virtual ListItem* addNewItem (VeskHistory* history);

    // Index of the item (searched from the end), -1 when absent.
    virtual int indexOf (ListItem* item) const;

    juce::CriticalSection& getLock() override;

    virtual void removeItem (ListItem* item) = 0;
    virtual void insertItem (ListItem* item, int index) = 0;

    void setFactory (ListItemFactory* newFactory) { factory = newFactory; }
    ListItemFactory* getFactory() const { return factory; }

    juce::SelectedItemSet<ListItem*>& getSelection() { return selection; }

protected:
    ListItemFactory* factory = nullptr;
    juce::SelectedItemSet<ListItem*> selection;

private:
    juce::CriticalSection lock;
    juce::WeakReference<VeskHistory> history;

    JUCE_DECLARE_WEAK_REFERENCEABLE (List)
};
} // namespace vesk
