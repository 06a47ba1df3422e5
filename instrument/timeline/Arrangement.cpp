/*
 * Owns the items parts make, linking each to this arrangement and its part; the destructor nulls
 * their arrangement links.
 */
#include "instrument/timeline/Arrangement.h"

namespace vesk
{
Arrangement::~Arrangement()
{
    masterReference.clear();
}

ArrangementItem* Arrangement::addItem (std::unique_ptr<ArrangementItem> item, Part* madeBy)
{
    if (item == nullptr)
        return nullptr;

    item->arrangement = this;
    item->part = madeBy;
    return items.add (item.release());
}
} // namespace vesk
