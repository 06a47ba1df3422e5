#pragma once

#include "framework/objects/IconSource.h"

namespace vesk
{
// Marks an object that a drag can carry; its drag image is drawn from its icon. A drag holds
// the objects it carries weakly, so one deleted during or after a drag is never read.
class DraggableObject : public virtual IconSource
{
public:
    ~DraggableObject() override = default;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (DraggableObject)
};
} // namespace vesk
