/*
 * Moves list items between lists, either recorded as a MoveListItem in a history or carried out at
 * once by moveNow. moveNow calls the hooks and keeps the item's and the list's history links in
 * step.
 */
#include "framework/objects/ListItem.h"

#include "framework/objects/List.h"
#include "framework/objects/MoveListItem.h"
#include "framework/objects/VeskHistory.h"

namespace vesk
{
ListItem::ListItem (VeskHistory* history) : ownHistory (history) {}

ListItem::~ListItem() = default;

void ListItem::moveToTrash (bool undoable, VeskHistory* history)
{
    auto* h = history != nullptr ? history : ownHistory.get();
    if (h != nullptr)
        moveToList (&h->getTrash(), -1, undoable, h);
}

void ListItem::setHistory (VeskHistory* newHistory)
{
    ownHistory = newHistory;
}

VeskHistory* ListItem::getHistory() const
{
    if (auto* h = ownHistory.get())
        return h;

    if (auto* l = list.get())
        return l->getHistory();

    return nullptr;
}

List* ListItem::getList() const
{
    return list.get();
}

void ListItem::moveToList (List* target, int index, bool undoable, VeskHistory* history)
{
    auto* h = history != nullptr ? history : ownHistory.get();

    // A move asked for while the history is undoing or redoing happens at once: the history
    // would discard it.
    if (undoable && h != nullptr && ! h->isPerformingUndoRedo())
    {
        // aboutToBeTrashed receives the caller's history, possibly null, rather than h, and runs
        // before perform so that its own actions are recorded first.
        if (dynamic_cast<TrashList*> (target) != nullptr)
            aboutToBeTrashed (history);

        h->perform (new MoveListItem (this, target, h, index));
        return;
    }

    moveNow (target, index, undoable, history);
}

void ListItem::moveNow (List* target, int index, bool undoable, VeskHistory* history)
{
    auto* current = list.get();

    if (current != target)
        listWillChange (target, index, undoable, history);

    // Within one list the item moves only when its index differs: at 2 with index 2 nothing
    // happens. Index -1 differs from any found index, so the item is removed and appended again.
    const bool moved = current != target || (current != nullptr && current->indexOf (this) != index);

    if (moved)
    {
        if (current != nullptr)
            current->removeItem (this);

        list = target;

        if (target != nullptr)
        {
            // A list without a history adopts the item's; otherwise the item takes the list's.
            if (target->getHistory() == nullptr && ownHistory != nullptr)
                target->setHistory (ownHistory);
            else if (target->getHistory() != nullptr)
                ownHistory = target->getHistory();

            target->insertItem (this, index);
        }

        movedToList (target);
    }

    if (dynamic_cast<TrashList*> (target) != nullptr)
        trashed (undoable, history);
}
} // namespace vesk
