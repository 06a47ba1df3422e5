#pragma once

#include "instrument/timeline/Part.h"

#include <memory>

namespace vesk
{
class Arrangement;

// An item that a part makes for an arrangement. It knows the arrangement that holds it and the
// part that made it, both weakly: the part may go while its item stays.
class ArrangementItem
{
public:
    virtual ~ArrangementItem() = default;

    Arrangement* getArrangement() const { return arrangement.get(); }
    Part* getPart() const { return part.get(); }

private:
    friend class Arrangement;
    juce::WeakReference<Arrangement> arrangement;
    juce::WeakReference<Part> part;
};

// The items parts have made for it, owned, in the order they came.
class Arrangement
{
public:
    Arrangement() = default;
    ~Arrangement();

    // Takes the item over, linked to this arrangement and to the part that made it; answers it.
    ArrangementItem* addItem (std::unique_ptr<ArrangementItem> item, Part* madeBy);

    int getNumItems() const noexcept { return items.size(); }
    ArrangementItem* getItem (int index) const noexcept { return items[index]; }

private:
    juce::OwnedArray<ArrangementItem> items;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Arrangement)
    JUCE_DECLARE_NON_COPYABLE (Arrangement)
};
} // namespace vesk
