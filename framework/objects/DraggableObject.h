#pragma once

#include "framework/objects/IconSource.h"

namespace vesk
{
// Marks an object that a drag can carry; its drag image is drawn from its icon.
class DraggableObject : public virtual IconSource
{
public:
    ~DraggableObject() override = default;
};
} // namespace vesk
