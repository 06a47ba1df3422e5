#pragma once

#include "framework/objects/Length.h"
#include "framework/objects/ListItem.h"
#include "framework/objects/SimpleNamableObject.h"

#include <memory>

namespace vesk
{
class Arrangement;
class ArrangementItem;

// An item of the timeline with a length in its own units (for audio data, frames). Markers
// hold normalised positions inside a part and scale them with its length.
class Part : public virtual ListItem,
             public virtual SimpleNamableObject,
             public virtual Length
{
public:
    Part() = default;
    ~Part() override;

    // Hands the item newArrangementItem makes to the arrangement, linked to it and to this
    // part, and answers it. Null, with nothing changed, when the part makes no item or there
    // is no arrangement (then no item is asked for).
    virtual ArrangementItem* createArrangementItem (Arrangement* arrangement);

    // The position (in part units) a marker snaps to; the position itself by default.
    virtual double snap (double position) { return position; }

    // A new item standing for this part in an arrangement, or null when the part makes none.
    virtual std::unique_ptr<ArrangementItem> newArrangementItem() = 0;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (Part)
};
} // namespace vesk
