#pragma once

#include "framework/objects/AsciiNames.h"
#include "framework/objects/ListItemFactory.h"
#include "framework/objects/OwnedList.h"
#include "framework/objects/XmlAble.h"

#include <map>
#include <vector>

namespace vesk
{
// An owning list of saved items that is saved itself and makes its own items: its element holds
// each item's element in list order, and restoring gives each held item its own element back.
// What kinds of item it makes from an element is the concrete list's createItemFromXml.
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

    // The held items, in list order, take the elements of their tag in the order they were saved:
    // the first item of a tag the first such element, the second the second, and so on. Each
    // restores through its own restoreFromParent, from a parent holding a copy of its element
    // alone, so that it cannot find another item's. An item left without an element stays as it
    // is; elements left over are not read.
    void restoreMembers (juce::XmlElement* element, int mode, VeskHistory* history) override
    {
        if (element == nullptr)
            return;

        const std::vector<juce::XmlElement*> children (element->getChildIterator().begin(),
                                                       element->getChildIterator().end());
        std::map<juce::String, size_t> nextOfTag; // by lower-case tag: where its next search starts

        for (auto* item : this->items)
        {
            const auto tag = ascii::toLowerCase (item->getTagName());
            auto& next = nextOfTag[tag];
            while (next < children.size() && ! ascii::equalsIgnoreCase (children[next]->getTagName(), tag))
                ++next;
            if (next == children.size())
                continue;

            juce::XmlElement parent (element->getTagName());
            parent.addChildElement (new juce::XmlElement (*children[next++]));
            item->restoreFromParent (&parent, mode, history);
        }
    }
};
} // namespace vesk
