#pragma once

#include <juce_events/juce_events.h>

#include "framework/objects/NamableObject.h"
#include "framework/objects/Object.h"
#include "framework/objects/VirtualDragAndDropTarget.h"

namespace juce
{
class Component;
class MouseEvent;
}

namespace vesk
{
class List;
class VeskHistory;

// An object that belongs to at most one List at a time. It moves between lists only through
// moveToList, at once or as an undoable MoveListItem. Removing it moves it into the history's
// trash, from where undo brings back the very same object.
//
// ListItem is a virtual base: the most derived class passes the history to its constructor.
class ListItem : public virtual VirtualDragAndDropTarget,
                 public virtual juce::ChangeBroadcaster,
                 public virtual NamableObject,
                 public virtual Object
{
public:
    explicit ListItem (VeskHistory* history = nullptr);
    ~ListItem() override;

    // Hook after the item moved (list may be null: it left every list).
    virtual void movedToList (List*) {}

    // Moves the item to the end of the trash of the given history, else of its own; nothing
    // when there is neither.
    virtual void moveToTrash (bool undoable, VeskHistory* history);

    // Hook after a move into a trash (also when the item was there already).
    virtual void trashed (bool, VeskHistory*) {}

    // Hook before an undoable move into a trash; may record actions of its own first.
    virtual void aboutToBeTrashed (VeskHistory*) {}

    virtual bool canBeRemoved() const { return true; }
    virtual void showContextMenu (const juce::MouseEvent&) {}

    // A new view of the item, owned by the caller; none by default.
    virtual juce::Component* createComponent() { return nullptr; }

    // Hook before the item leaves its list for newList.
    virtual void listWillChange (List*, int, bool, VeskHistory*) {}

    virtual void setHistory (VeskHistory* newHistory);

    // The item's own history, else its list's, else null.
    virtual VeskHistory* getHistory() const;

    List* getList() const;
    bool isHighlighted() const { return highlighted; }
    void setHighlighted (bool shouldBeHighlighted) { highlighted = shouldBeHighlighted; }

    // Moves the item to index of list (-1 appends; a null list takes it out of every list).
    // Undoable with a history (the given one, else the item's): recorded as a MoveListItem
    // in that history's current transaction. Otherwise the move happens at once.
    void moveToList (List* list, int index, bool undoable, VeskHistory* history);

private:
    void moveNow (List* target, int index, bool undoable, VeskHistory* history);

    bool highlighted = false;
    juce::WeakReference<VeskHistory> ownHistory;
    juce::WeakReference<List> list;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ListItem)
};
} // namespace vesk
