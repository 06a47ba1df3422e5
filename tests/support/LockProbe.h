#pragma once

#include <juce_core/juce_core.h>

#include <fstream>
#include <thread>

#include <sys/syscall.h>
#include <unistd.h>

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

// The calling thread's id in the kernel, for isWaitingOnLock.
inline long currentThreadId()
{
    return (long) ::syscall (SYS_gettid);
}

// Whether the thread (of this process) is asleep in the kernel on a lock, as a thread that
// waits for a critical section another thread holds is.
inline bool isWaitingOnLock (long threadId)
{
    std::ifstream in ("/proc/self/task/" + std::to_string (threadId) + "/syscall");
    long number = -1;
    return (in >> number) && number == SYS_futex;
}
} // namespace vesk::test
