/*
 * Holds the shared parts of List: a weak history link that a null argument never clears, last-item
 * lookup, factory-made appends and a search for an item's index.
 */
#include "framework/objects/List.h"

#include "framework/objects/ListItem.h"
#include "framework/objects/VeskHistory.h"

namespace vesk
{
List::List (VeskHistory* h)
{
    setHistory (h);
}

List::~List() = default;

VeskHistory* List::getHistory() const
{
    return history.get();
}

void List::setHistory (VeskHistory* newHistory)
{
    // Once linked, the list keeps its history until that history is destroyed, when the weak
    // reference reads null.
    if (newHistory != nullptr)
        history = newHistory;
}

ListItem* List::getLastItem() const
{
    const int n = size();
    return n > 0 ? getItem (n - 1) : nullptr;
}

ListItem* List::addNewItem (VeskHistory* h)
{
    if (factory == nullptr)
        return nullptr;

    auto* item = factory->createItemFromXml (nullptr);
    if (item != nullptr)
        item->moveToList (this, -1, true, h);

    return item;
}

int List::indexOf (ListItem* item) const
{
    for (int i = size(); --i >= 0;)
        if (getItem (i) == item)
            return i;

    return -1;
}

juce::CriticalSection& List::getLock()
{
    return lock;
}
} // namespace vesk
