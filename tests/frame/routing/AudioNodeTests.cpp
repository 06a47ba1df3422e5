/*
 * Exercises AudioNode rendering through TestAudioNode. It covers prepareForRender sizing port
 * buffers and resetting the write and readiness counters, and inputs that were not written this
 * block being silenced before processing. It also checks connections pushing audio and MIDI with
 * fan-in summing, total latency with compensating delays on connections, and detection of chain
 * links. Nodes are built with explicit port counts and wired through TestWiring, which rebuilds
 * the node lists after each connection.
 */
#include "tests/frame/routing/RoutingTestNodes.h"

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::testing;

TEST (AudioNode, PrepareForRenderSizesStorageAndClearsCounters)
{
    // All four port counts are 1; an audio port's buffer has two channels, so record 1 exists.
    TestAudioNode node ("n", { 1, 1, 1, 1 });
    // Dirty both kinds of counter first, so the reset done by prepareForRender is visible.
    node.audioOut().getBuffer().getRecord (1)->writeCounter = 5;
    node.midiIn().raiseWriteCounter();

    node.prepareForRender (480);
    for (int c = 0; c < 2; ++c)
    {
        auto* r = node.audioOut().getBuffer().getRecord (c);
        EXPECT_EQ (r->length, 480);
        // lastIndex is length minus one, held as a float: 480 gives 479.
        EXPECT_FLOAT_EQ (r->lastIndex, 479.0f);
        EXPECT_EQ (r->writeCounter, 0);
    }
    EXPECT_EQ (node.midiIn().getWriteCounter(), 0);
    EXPECT_EQ (node.getReadinessCounter(), 0);

    // A processing that writes only channel 0 leaves channel 1 counted as silent.
    node.onProcess = [] (TestAudioNode& n)
    {
        auto* r = n.audioOut().getBuffer().getRecord (0);
        juce::FloatVectorOperations::fill (r->data, 0.5f, r->length);
        ++r->writeCounter;
    };
    node.renderNode();
    EXPECT_TRUE (node.audioOut().getBuffer().getRecord (0)->isWritten());
    EXPECT_FALSE (node.audioOut().getBuffer().getRecord (1)->isWritten());
}

TEST (AudioNode, UnwrittenInputsAreSilencedWrittenOnesKept)
{
    TestAudioNode node ("n", { 1, 1, 1, 0 });
    node.prepareForRender (256);

    auto& in = node.audioIn().getBuffer();
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (in.getRecord (c)->data, 0.25f, 256);
    // Both channels hold 0.25, but only channel 1 is marked written, so channel 0 is expected to
    // reach processBlock zeroed.
    ++in.getRecord (1)->writeCounter;

    // The event is added without raising the write counter, so the input counts as unwritten and
    // its events are cleared.
    node.midiIn().getBuffer().addEvent (juce::MidiMessage::controllerEvent (1, 1, 64), 3);

    float seen[2] = { -1.0f, -1.0f };
    int midiEvents = -1;
    node.onProcess = [&] (TestAudioNode& n)
    {
        for (int c = 0; c < 2; ++c)
        {
            // The largest magnitude: a channel of negative samples is not silent either.
            float* data = n.audioIn().getBuffer().getRecord (c)->data;
            seen[c] = juce::AudioBuffer<float> (&data, 1, 256).getMagnitude (0, 256);
        }
        midiEvents = n.midiIn().getBuffer().getNumEvents();
    };
    node.renderNode();
    EXPECT_EQ (seen[0], 0.0f);
    EXPECT_EQ (seen[1], 0.25f);
    EXPECT_EQ (midiEvents, 0);

    // A written MIDI input keeps its events.
    node.prepareForRender (256);
    node.midiIn().getBuffer().addEvent (juce::MidiMessage::controllerEvent (1, 1, 64), 3);
    // Raising the write counter marks the input written, so the event survives rendering.
    node.midiIn().raiseWriteCounter();
    node.renderNode();
    EXPECT_EQ (midiEvents, 1);
}

TEST (AudioNode, ConnectionsCarryAudioAndMidiAndCountTheirWrites)
{
    // a and b have no audio input, so passThrough fills their outputs with their constants of 0.25
    // and 0.5.
    TestAudioNode a ("a", { 0, 1, 0, 1 }), b ("b", { 0, 1, 0, 1 }), sink ("sink", { 1, 1, 1, 0 });
    a.constant = 0.25f;
    b.constant = 0.5f;
    b.onProcess = [] (TestAudioNode& n)
    {
        n.passThrough();
        n.midiOut().getBuffer().clear();
        n.midiOut().getBuffer().addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), 7);
        n.midiOut().raiseWriteCounter();
    };

    TestWiring w;
    ASSERT_TRUE (w.audio (a, sink));
    ASSERT_TRUE (w.audio (b, sink));
    ASSERT_TRUE (w.midi (b, sink));

    AudioRoutingWeb web (&sink);
    web.rebuildRenderList();
    web.prepareBlock (64);
    web.render();

    // Fan-in: the first push replaces what the input held, the second adds.
    auto* left = sink.audioIn().getBuffer().getRecord (0);
    // 0.25 + 0.5 = 0.75 at both ends of the block, and the write counter shows one write per
    // connection.
    EXPECT_FLOAT_EQ (left->data[0], 0.75f);
    EXPECT_FLOAT_EQ (left->data[63], 0.75f);
    EXPECT_EQ (left->writeCounter, 2);
    EXPECT_EQ (sink.midiIn().getWriteCounter(), 1);
    EXPECT_EQ (sink.midiIn().getBuffer().getNumEvents(), 1);

    // The next block starts from silence again.
    web.prepareBlock (64);
    web.render();
    EXPECT_FLOAT_EQ (left->data[5], 0.75f);
    EXPECT_EQ (sink.midiIn().getBuffer().getNumEvents(), 1);
}

TEST (AudioNode, LatencySumsAndCompensation)
{
    // out has two audio inputs; fast and slow take the default one input and one output.
    TestAudioNode src ("src", { 0, 1, 0, 0 }), fast ("fast"), slow ("slow"), out ("out", { 2, 1, 0, 0 });
    slow.latency = 64;
    TestWiring w;
    ASSERT_TRUE (w.audio (src, fast));
    ASSERT_TRUE (w.audio (src, slow));
    ASSERT_TRUE (w.audio (fast, out, 0, 0));
    ASSERT_TRUE (w.audio (slow, out, 0, 1));

    EXPECT_EQ (src.getTotalLatency(), 0);
    // The output's total is the larger latency of its two paths, which is 64 through slow.
    EXPECT_EQ (out.getTotalLatency(), 64);

    // Compensating slow delays the parallel path instead: the connection from src to fast gets a
    // 64-sample delay buffer, and the one to slow gets none.
    slow.compensateLatency();
    auto* toFast = src.audioOut().getTypedConnection (0);
    auto* toSlow = src.audioOut().getTypedConnection (1);
    ASSERT_EQ (toFast->getDestinationNode(), &fast);
    EXPECT_EQ (toFast->getMatrix().getCell (0, 0)->delayBuffer.getNumSamples(), 64);
    EXPECT_EQ (toSlow->getMatrix().getCell (0, 0)->delayBuffer.getNumSamples(), 0);
}

TEST (AudioNode, ChainLinkCountsDistinctNeighbours)
{
    TestAudioNode up ("up", { 0, 2, 0, 0 }), mid ("mid", { 2, 1, 0, 0 }), down ("down"), other ("other");
    TestWiring w;
    ASSERT_TRUE (w.audio (up, mid, 0, 0));
    ASSERT_TRUE (w.audio (up, mid, 1, 1));
    ASSERT_TRUE (w.audio (mid, down));
    // Two connections from up count as one upstream neighbour, so mid, with one neighbour each
    // way, is a chain link; up has no upstream node and is not.
    EXPECT_TRUE (mid.isChainLink());
    EXPECT_EQ (mid.getSingleSuccessor(), &down);
    EXPECT_FALSE (up.isChainLink());

    // A second downstream node means mid no longer has a single successor.
    ASSERT_TRUE (w.audio (mid, other));
    EXPECT_FALSE (mid.isChainLink());
}
