#pragma once

namespace vesk
{
class MarduneTreeItemDragAndDropComponent;

// The model side of a drop: whether an object wants the dragged payload, and taking it.
class VirtualDragAndDropTarget
{
public:
    virtual ~VirtualDragAndDropTarget() = default;
    virtual bool isInterestedInDragSource (MarduneTreeItemDragAndDropComponent*) { return false; }
    virtual void itemDropped (int, int, MarduneTreeItemDragAndDropComponent*) {}
};
} // namespace vesk
