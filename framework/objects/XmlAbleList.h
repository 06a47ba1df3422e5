#pragma once

#include "framework/objects/ListItemFactory.h"
#include "framework/objects/OwnedList.h"
#include "framework/objects/XmlAble.h"

namespace vesk
{
// An owning list of saved items that is saved itself and makes its own items: its element holds
// each item's element in list order, and restoring lets each held item find its own. What kinds
// of item it makes from an element is the concrete list's createItemFromXml.
template <class T>
class XmlAbleList : public OwnedList<T>, public virtual XmlAble, public ListItemFactory
{
public:
    explicit XmlAbleList (VeskHistory* history = nullptr) : OwnedList<T> (history) { this->setFactory (this); }

    void saveMembers (juce::XmlElement* element, int mode) override
    {
        for (auto* item : this->items)
            item->addToXml (element, mode);
    }

    void restoreMembers (juce::XmlElement* element, int mode, VeskHistory* history) override
    {
        for (auto* item : this->items)
            item->restoreFromParent (element, mode, history);
    }
};
} // namespace vesk
