/*
 * Covers the rules that decide whether two ports can connect, for audio and MIDI alike: direction,
 * type, null, a node's own ports, duplicates and cycles. It also checks ports whose node is gone,
 * and connection teardown when a node is destroyed first. The remaining tests cover
 * MultiClientAudioSampleBuffer sizing, sorting connections by the fan-in of their destination, and
 * ChannelMatrix gains, delays and active cells. Connectability is checked as tables of labelled
 * cases, so a failure names the rule that broke.
 */
#include "tests/frame/routing/RoutingTestNodes.h"

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::testing;

namespace
{
// One labelled question for canConnectTo, asked from one port to another, with the expected
// answer.
struct ConnectCase
{
    const char* what;
    NodePort* from;
    NodePort* to;
    bool expected;
};

void expectConnectability (std::initializer_list<ConnectCase> cases)
{
    for (auto& c : cases)
        EXPECT_EQ (c.from->canConnectTo (c.to), c.expected) << c.what;
}
} // namespace

TEST (NodePort, AudioConnectability)
{
    TestAudioNode n1 ("N1", { 1, 2, 1, 1 }), n2 ("N2", { 1, 1, 1, 1 });
    TestWiring w;

    // Either end may ask, as long as one port is an input and the other an output of the same kind
    // on different nodes.
    expectConnectability ({
        { "output to input", &n1.audioOut(), &n2.audioIn(), true },
        { "input to output", &n2.audioIn(), &n1.audioOut(), true },
        { "input to input", &n1.audioIn(), &n2.audioIn(), false },
        { "output to output", &n1.audioOut(), &n2.audioOut(), false },
        { "audio to MIDI", &n1.audioOut(), &n2.midiIn(), false },
        { "no port", &n1.audioOut(), nullptr, false },
        { "own output to own input", &n1.audioOut(), &n1.audioIn(), false },
    });

    ASSERT_TRUE (w.audio (n1, n2));
    EXPECT_FALSE (n1.audioOut().canConnectTo (&n2.audioIn())) << "second connection of one pair";
    // A link from n2 back to n1 would close a cycle, and the check holds whichever end asks.
    EXPECT_FALSE (n2.audioOut().canConnectTo (&n1.audioIn())) << "would close a cycle";
    EXPECT_FALSE (n1.audioIn().canConnectTo (&n2.audioOut())) << "cycle, asked from the input";
    // The duplicate rule is per pair of ports, so a different output of the same node may still
    // connect.
    EXPECT_TRUE (n1.audioOut (1).canConnectTo (&n2.audioIn())) << "another output of the same node";
}

TEST (NodePort, MidiFollowsTheAudioRules)
{
    TestAudioNode n1 ("N1", { 1, 1, 1, 1 }), n2 ("N2", { 1, 1, 1, 1 });
    TestWiring w;

    expectConnectability ({
        { "output to input", &n1.midiOut(), &n2.midiIn(), true },
        { "input to output", &n2.midiIn(), &n1.midiOut(), true },
        { "input to input", &n1.midiIn(), &n2.midiIn(), false },
        { "output to output", &n1.midiOut(), &n2.midiOut(), false },
        { "MIDI to audio", &n1.midiOut(), &n2.audioIn(), false },
        { "no port", &n1.midiOut(), nullptr, false },
    });

    ASSERT_TRUE (w.midi (n1, n2));
    EXPECT_FALSE (n1.midiOut().canConnectTo (&n2.midiIn())) << "second connection of one pair";
    EXPECT_FALSE (n2.midiOut().canConnectTo (&n1.midiIn())) << "would close a cycle";
    EXPECT_FALSE (n1.midiIn().canConnectTo (&n2.midiOut())) << "cycle, asked from the input";

    // A port whose node has gone refuses, and names no owner.
    auto orphanList = std::make_unique<TestAudioNode> ("gone", TestAudioNode::Ports { 0, 0, 0, 0 });
    // The port is built on the node's output list but is owned here, so it outlives its node.
    MidiPort orphan (orphanList->getOutputs(), NodePort::output);
    EXPECT_EQ (orphan.getOwnerAudioNode(), orphanList.get());
    orphanList.reset();
    // Once the owner is destroyed, the port refuses every connection and reports no owner.
    EXPECT_FALSE (orphan.canConnectTo (&n2.midiIn()));
    EXPECT_EQ (orphan.getOwnerAudioNode(), nullptr);
}

TEST (NodePort, ConnectionsLeavePortsCleanlyWhicheverGoesFirst)
{
    auto n1 = std::make_unique<TestAudioNode> ("N1");
    TestAudioNode n2 ("N2");
    auto c = AudioConnection::connect (n1->audioOut(), n2.audioIn());
    ASSERT_NE (c, nullptr);
    EXPECT_EQ (n2.audioIn().getOtherEnd (0), &n1->audioOut());
    EXPECT_EQ (n2.audioIn().getConnection (1), nullptr);
    // An index past the last connection, or a negative one, yields null.
    EXPECT_EQ (n2.audioIn().getOtherEnd (-1), nullptr);

    n1.reset();
    // Destroying the source node detaches the connection from both sides: n2's input forgets it,
    // and it forgets its source port.
    EXPECT_EQ (n2.audioIn().getNumConnections(), 0);
    EXPECT_EQ (c->getSourcePort(), nullptr);
    // The connection is still pushed once and destroyed after its source node is gone.
    c->push();
    c.reset();
}

TEST (MultiClientAudioSampleBuffer, SetSizeGrowsStorageAndKeepsRecords)
{
    MultiClientAudioSampleBuffer<float> plain;
    // A plain buffer has one channel, while a port's buffer has two.
    EXPECT_EQ (plain.getNumChannels(), 1);

    TestAudioNode node ("n", { 0, 1, 0, 0 });
    auto& b = node.audioOut().getBuffer();
    EXPECT_EQ (b.getNumChannels(), 2);
    EXPECT_EQ (b.getSize(), 0);
    EXPECT_EQ (b.getRecord (1)->length, 0);
    // A zero-length record has lastIndex -1.
    EXPECT_FLOAT_EQ (b.getRecord (1)->lastIndex, -1.0f);

    b.setSize (2, 512);
    auto* storage = b.getRecord (1)->data;
    EXPECT_EQ (b.getRecord (1)->capacity, 512);
    EXPECT_FLOAT_EQ (b.getRecord (1)->lastIndex, 511.0f);

    // Shrinking keeps the storage and the capacity of 512 and changes only the length.
    b.setSize (2, 256);
    EXPECT_EQ (b.getRecord (1)->data, storage);
    EXPECT_EQ (b.getRecord (1)->capacity, 512);
    EXPECT_EQ (b.getRecord (1)->length, 256);

    b.setSize (1, 64);
    EXPECT_EQ (b.getNumChannels(), 1);
    // Lowering the channel count leaves record 1 untouched.
    EXPECT_EQ (b.getRecord (1)->length, 256) << "a record beyond the channel count keeps its state";
}

TEST (NodePort, SortConnectionsByDestinationFanIn)
{
    TestAudioNode src ("src", { 0, 1, 0, 0 }), a ("a"), b ("b", { 2, 1, 0, 0 }), extra ("extra", { 0, 1, 0, 0 });
    TestWiring w;
    ASSERT_TRUE (w.audio (src, a));
    ASSERT_TRUE (w.audio (src, b, 0, 0));
    // b's input has two incoming connections (from src and extra), a's has one.
    ASSERT_TRUE (w.audio (extra, b, 0, 0));

    a.audioIn().sortConnections();
    // Output connections are ordered by the destination's fan-in, largest first, so b comes before
    // a even though a was connected first.
    src.audioOut().sortConnections();
    EXPECT_EQ (src.audioOut().getOtherEnd (0), &b.audioIn());
    EXPECT_EQ (src.audioOut().getOtherEnd (1), &a.audioIn());
}

TEST (ChannelMatrix, SilentCellsStayInactiveUnlessKept)
{
    ChannelMatrix m;
    m.setSize (1, 1);

    // A fresh cell is inactive, so setting a delay allocates no delay buffer for it.
    m.setDelay (100);
    EXPECT_EQ (m.getCell (0, 0)->delayBuffer.getNumSamples(), 0);
    EXPECT_TRUE (m.getActiveCells().isEmpty());

    m.setGain (0, 0, 0.5f);
    // With a gain the cell is active; setting the same delay twice leaves one 100-sample buffer,
    // still silent.
    m.setDelay (100);
    m.setDelay (100);
    EXPECT_EQ (m.getActiveCells().size(), 1);
    EXPECT_EQ (m.getCell (0, 0)->delayBuffer.getNumSamples(), 100);
    EXPECT_EQ (m.getCell (0, 0)->delayBuffer.getMagnitude (0, 0, 100), 0.0f);

    m.setGain (0, 0, 0.0f);
    // keepSilentCells keeps a cell active even after its gain drops to 0.
    m.setMode (ChannelMatrix::keepSilentCells);
    EXPECT_EQ (m.getActiveCells().size(), 1);
}

TEST (ChannelMatrix, DelayedCellCarriesSamplesLater)
{
    MultiClientAudioSampleBuffer<float> in, out;
    in.setSize (1, 8);
    out.setSize (1, 8);
    for (int i = 0; i < 8; ++i)
        in.getRecord (0)->data[i] = (float) (i + 1);

    ChannelMatrix m;
    m.setSize (1, 1);
    m.setGain (0, 0, 1.0f);
    // A 3-sample delay turns input 1..8 into 0, 0, 0, 1..5; the last three samples stay in the
    // delay.
    m.setDelay (3);
    m.process (in, out, 8);
    const float expected[] = { 0, 0, 0, 1, 2, 3, 4, 5 };
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (out.getRecord (0)->data[i], expected[i]) << i;
}
