#pragma once

#include <cstddef>

// Counts heap allocations and releases made by the calling thread while a scope is open (a real
// time thread may do neither). The unit-test program replaces the global operator new / delete
// and malloc / calloc / realloc / free (AllocationCounter.cpp), so any heap use in code under
// test is seen, including JUCE's.
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter();
    ~ScopedAllocationCounter();

    // Allocations and releases made on this thread since the scope opened.
    std::size_t count() const noexcept;

private:
    std::size_t start;
};

// Counts allocations and releases on whichever thread calls begin() until it calls end(): for
// code that runs on another thread (an audio or worker thread in a test).
namespace allocation_counting
{
void beginOnThisThread() noexcept;
std::size_t endOnThisThread() noexcept;
} // namespace allocation_counting
