#pragma once

#include <juce_core/juce_core.h>

namespace juce
{
class Component;
}

namespace vesk
{
// Hands out the lock under which model objects are edited. Views find it up the component tree.
class LockSource
{
public:
    virtual ~LockSource() = default;
    virtual juce::CriticalSection& getLock() = 0;

    // The lock of the nearest LockSource among the parents of c (c itself is not asked); the
    // process-wide default lock for a null component or when no parent is one.
    static juce::CriticalSection& getLock (juce::Component* c);

    // The lock shared by every instance in the process when no LockSource answers.
    static juce::CriticalSection& getDefaultLock();
};
} // namespace vesk
