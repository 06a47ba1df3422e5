#pragma once

#include "framework/objects/List.h"
#include "framework/objects/ListItem.h"

namespace vesk
{
// A list that owns its items: destroying it deletes those still held, last first. Taking an
// item out never deletes it. It is also the model of a list box.
template <class T>
class OwnedList : public juce::ListBoxModel, public virtual List
{
public:
    explicit OwnedList (VeskHistory* history = nullptr) { setHistory (history); }

    ~OwnedList() override { items.clear (true); }

    int getNumRows() override { return size(); }

    void paintListBoxItem (int, juce::Graphics& g, int width, int height, bool selected) override
    {
        if (selected)
            g.fillAll (juce::Colours::red);

        g.setColour (juce::Colours::black);
        g.drawHorizontalLine (height - 1, 0.0f, (float) width);
    }

    // Takes the first occurrence out of the list (and its selection) without deleting it.
    // Sends a change message, also when the item was not held.
    void removeItem (ListItem* item) override
    {
        items.removeObject (dynamic_cast<T*> (item), false);
        selection.deselect (item);
        sendChangeMessage();
    }

    // The item at index, null out of range.
    ListItem* getItem (int index) const override { return items[index]; }

    T* getTypedItem (int index) const { return items[index]; }

    // Inserts the item at index (clamped; negative appends) unless it is null, already held or
    // not a T. Sends a change message in every case.
    void insertItem (ListItem* item, int index) override
    {
        auto* typed = dynamic_cast<T*> (item);
        jassert (item == nullptr || typed != nullptr);

        if (typed != nullptr && ! items.contains (typed))
            items.insert (index, typed);

        sendChangeMessage();
    }

    int indexOf (ListItem* item) const override { return items.indexOf (dynamic_cast<T*> (item)); }

    int size() const override { return items.size(); }

protected:
    juce::OwnedArray<T> items;
};
} // namespace vesk
