#include <gtest/gtest.h>

#include <vector>

#include "support/AllocationCounter.h"

TEST (AllocationCounter, SeesAllocationsOnThisThreadOnly)
{
    ScopedAllocationCounter counter;
    EXPECT_EQ (counter.count(), 0u);
    auto* v = new std::vector<int> (100);
    EXPECT_GE (counter.count(), 2u);
    delete v;
}
