#pragma once

#include "framework/objects/OwnedList.h"

namespace vesk
{
// Where removed items wait for undo. Moving an item into a TrashList is what "remove" means.
class TrashList : public OwnedList<ListItem>
{
public:
    TrashList() = default;

private:
    friend class VeskHistory;

    // Deletes every item, last first, and releases the storage; sends no change message.
    void deleteAllItems() { items.clear (true); }
};
} // namespace vesk
