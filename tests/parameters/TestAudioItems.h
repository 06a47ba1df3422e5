#pragma once

#include "parameters/AudioItemList.h"

namespace vesk::test
{
// A plain audio item that counts its trash notifications and its context-menu requests (the menu
// itself is not shown, so tests need no window).
class TestItem : public AudioItem
{
public:
    explicit TestItem (const juce::String& name) { setName (name); }
    void prepare (int, double) override {}
    void onTrashed (bool, VeskHistory*) override { ++trashedCalls; }
    void showContextMenu (const juce::MouseEvent&) override { ++menuRequests; }
    using AudioItem::showContextMenu;

    int trashedCalls = 0;
    int menuRequests = 0;
};

// A list of TestItems whose factory can be told to refuse.
class TestItemList : public AudioItemList
{
public:
    using AudioItemList::AudioItemList;

    ListItem* createItemFromXml (const juce::XmlElement*) override
    {
        return refuse ? nullptr : new TestItem ("made");
    }

    TestItem* add (const juce::String& name)
    {
        auto* item = new TestItem (name);
        item->moveToList (this, -1, false, nullptr);
        return item;
    }

    bool refuse = false;
};
} // namespace vesk::test
