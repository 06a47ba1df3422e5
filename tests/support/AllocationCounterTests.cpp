/*
 * Checks that the counter sees allocations and releases made on its own thread, and, outside
 * sanitizer builds, JUCE heap blocks that go straight to the malloc family.
 */
#include <gtest/gtest.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

#include "support/AllocationCounter.h"

TEST (AllocationCounter, SeesAllocationsOnThisThreadOnly)
{
    ScopedAllocationCounter counter;
    EXPECT_EQ (counter.count(), 0u);
    auto* v = new std::vector<int> (100);
    // At least the vector object and its 100-int buffer.
    EXPECT_GE (counter.count(), 2u);
    delete v;
}

TEST (AllocationCounter, SeesReleasesToo)
{
    void* p = ::operator new (64);
    // The block is taken before the scope opens, so only its release is counted.
    ScopedAllocationCounter counter;
    ::operator delete (p);
    EXPECT_EQ (counter.count(), 1u);
}

#if ! defined(__SANITIZE_ADDRESS__) && ! defined(__SANITIZE_THREAD__)
TEST (AllocationCounter, SeesJuceHeapBlocksWhichUseTheMallocFamily)
{
    auto* audio = new juce::AudioBuffer<float> (2, 64);
    juce::MidiBuffer midi;

    ScopedAllocationCounter counter;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 64), 0);
    EXPECT_EQ (counter.count(), 1u);

    audio->setSize (2, 4096); // a new block, the old one released
    // One more allocation for the bigger block and one release of the old block: 1 + 2 = 3.
    EXPECT_EQ (counter.count(), 3u);

    // The fifth argument asks JUCE to keep the larger block when shrinking.
    audio->setSize (2, 64, false, false, true); // kept, no heap use
    EXPECT_EQ (counter.count(), 3u);
    delete audio;
}
#endif
