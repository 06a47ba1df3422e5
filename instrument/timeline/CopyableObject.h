#pragma once

#include "framework/objects/Object.h"

#include <juce_data_structures/juce_data_structures.h>

namespace vesk
{
// An object whose whole state can be taken from another of its kind, which is how timeline
// edits are undone: the undo action keeps a copy from before and one from after.
template <class T>
class CopyableObject : public virtual Object
{
public:
    ~CopyableObject() override = default;

    virtual void copyFrom (const T&) {}
    virtual void wasUndone() {}
    virtual void wasPerformed() {}
};

// Undoes and redoes an edit of a marker or region by copying whole states onto the target.
// A target that has been deleted meanwhile is left alone and the step reports failure.
template <class T>
class CopyableUndoableAction : public juce::UndoableAction
{
public:
    CopyableUndoableAction (T* targetObject, const T& beforeState, const T& afterState)
        : target (targetObject)
    {
        before.copyFrom (beforeState);
        after.copyFrom (afterState);
    }

    bool perform() override
    {
        auto* t = target.get();
        if (t == nullptr)
            return false;

        t->copyFrom (after);
        t->wasPerformed();
        return true;
    }

    bool undo() override
    {
        auto* t = target.get();
        if (t == nullptr)
            return false;

        t->copyFrom (before);
        t->wasUndone();
        return true;
    }

    const T& getBefore() const { return before; }
    const T& getAfter() const { return after; }

private:
    T before;
    T after;
    juce::WeakReference<T> target;
};
} // namespace vesk
