#pragma once

#include <juce_core/juce_core.h>

#include <thread>

namespace vesk::test
{
// Whether another thread finds the lock taken at this moment (the calling thread may hold it any
// number of times: the lock is recursive, so only another thread can tell).
inline bool isHeldByAnotherThread (juce::CriticalSection& lock)
{
    bool taken = false;
    std::thread probe ([&] {
        taken = ! lock.tryEnter();
        if (! taken)
            lock.exit();
    });
    probe.join();
    return taken;
}
} // namespace vesk::test
