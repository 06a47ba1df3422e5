#include "framework/objects/MoveListItem.h"

#include "framework/objects/List.h"
#include "framework/objects/ListItem.h"
#include "framework/objects/VeskHistory.h"

namespace vesk
{
MoveListItem::MoveListItem (ListItem* itemToMove, List* destinationList, VeskHistory* h, int destinationIndex)
    : item (itemToMove), history (h)
{
    destination.list = destinationList;
    destination.hadList = destinationList != nullptr;
    destination.index = destinationIndex;

    auto* from = itemToMove != nullptr ? itemToMove->getList() : nullptr;
    if (from == nullptr && h != nullptr)
        from = &h->getTrash();

    source.list = from;
    source.hadList = from != nullptr;
    source.index = from != nullptr && itemToMove != nullptr ? from->indexOf (itemToMove) : -1;
}

bool MoveListItem::perform()
{
    return moveTo (destination);
}

bool MoveListItem::undo()
{
    return moveTo (source);
}

bool MoveListItem::moveTo (const End& target)
{
    auto* movingItem = item.get();
    if (movingItem == nullptr)
        return false;

    // The list this step refers to has been deleted: taking the item out of its current list
    // instead would leave it owned by nobody.
    auto* targetList = target.list.get();
    if (target.hadList && targetList == nullptr)
        return false;

    movingItem->moveToList (targetList, target.index, false, history.get());
    return true;
}
} // namespace vesk
