#pragma once

#include "framework/objects/Length.h"
#include "framework/objects/ListItem.h"
#include "framework/objects/SimpleNamableObject.h"

namespace vesk
{
// An item of the timeline with a length in its own units (for audio data, frames). Markers
// hold normalised positions inside a part and scale them with its length.
class Part : public virtual ListItem,
             public virtual SimpleNamableObject,
             public virtual Length
{
public:
    Part() = default;
    ~Part() override;

    // The position (in part units) a marker snaps to; the position itself by default.
    virtual double snap (double position) { return position; }

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (Part)
};
} // namespace vesk
