/*
 * Checks that rendering allocates no memory on the audio thread once the web is prepared for the
 * block size, with and without worker threads. A block longer than the prepared size is expected
 * to allocate only the first time. The helper renders each block on a separate thread, counts the
 * allocations made between beginOnThisThread and endOnThisThread, and refills one MIDI event per
 * block.
 */
#include "tests/frame/routing/RoutingTestNodes.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <thread>

using namespace vesk;
using namespace vesk::testing;

namespace
{
// Renders the given block sizes on a thread of its own, as a host's audio thread would, and
// answers the allocations made there per block.
std::vector<std::size_t> renderOnAudioThread (AudioRoutingWeb& web, TestAudioNode& midiSource,
                                              const std::vector<int>& blockSizes)
{
    std::vector<std::size_t> counts;
    // Reserved here so that appending a count on the audio thread never reallocates.
    counts.reserve (blockSizes.size());

    std::thread audio ([&]
    {
        for (int n : blockSizes)
        {
            // The counted window covers prepareBlock, the MIDI refill and render.
            allocation_counting::beginOnThisThread();
            web.prepareBlock (n);
            midiSource.midiIn().getBuffer().clear();
            midiSource.midiIn().getBuffer().addEvent (juce::MidiMessage::controllerEvent (1, 1, 64), 0);
            midiSource.midiIn().raiseWriteCounter();
            web.render();
            counts.push_back (allocation_counting::endOnThisThread());
        }
    });
    audio.join();
    return counts;
}
} // namespace

TEST (RenderAllocation, NoneForBlocksWithinThePreparedSize)
{
    // A web with fan-out, fan-in and MIDI along the way.
    TestAudioNode src ("src", { 0, 1, 1, 1 }), a ("a", { 1, 1, 1, 1 }), b ("b"), out ("out", { 2, 1, 1, 0 });
    TestWiring w;
    ASSERT_TRUE (w.audio (src, a));
    ASSERT_TRUE (w.audio (src, b));
    ASSERT_TRUE (w.audio (a, out, 0, 0));
    ASSERT_TRUE (w.audio (b, out, 0, 1));
    ASSERT_TRUE (w.midi (src, a));
    ASSERT_TRUE (w.midi (a, out));
    // Reserving the source's MIDI buffer up front keeps addEvent from allocating during a block.
    src.midiIn().reserve (4096);

    for (int workers : { 0, 2 })
    {
        AudioRoutingWeb web (&out);
        web.setNumWorkers (workers);
        web.rebuildRenderList();
        web.prepareToRender (512);

        // Every size is at most the prepared 512, including a single sample and an uneven 300.
        const auto counts = renderOnAudioThread (web, src, { 512, 64, 512, 1, 300 });
        for (size_t i = 0; i < counts.size(); ++i)
            EXPECT_EQ (counts[i], 0u) << "block " << i << " with " << workers << " workers";
        // The one event per block travels from src through a to out.
        EXPECT_EQ (out.midiIn().getBuffer().getNumEvents(), 1);
    }
}

TEST (RenderAllocation, LongerBlockGrowsOnceAndRendersWhole)
{
    TestAudioNode src ("src", { 0, 1, 1, 0 }), out ("out");
    TestWiring w;
    ASSERT_TRUE (w.audio (src, out));
    src.constant = 0.5f;

    AudioRoutingWeb web (&out);
    web.rebuildRenderList();
    web.prepareToRender (256);

    // 1024 exceeds the prepared 256, so only the first block may allocate; the repeat and the
    // smaller 256 block must not.
    const auto counts = renderOnAudioThread (web, src, { 1024, 1024, 256 });
    EXPECT_GT (counts[0], 0u);
    EXPECT_EQ (counts[1], 0u);
    EXPECT_EQ (counts[2], 0u);

    web.prepareBlock (1024);
    web.render();
    auto* r = out.audioOut().getBuffer().getRecord (0);
    ASSERT_EQ (r->length, 1024);
    EXPECT_FLOAT_EQ (r->data[1023], 0.5f);
}
