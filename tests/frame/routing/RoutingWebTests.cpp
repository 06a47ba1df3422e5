#include "tests/frame/routing/RoutingTestNodes.h"

#include <gtest/gtest.h>

#include <mutex>

using namespace vesk;
using namespace vesk::testing;

namespace
{
juce::StringArray renderOrder (RoutingNode* output)
{
    AudioRoutingWeb web (output);
    web.rebuildRenderList();
    return namesOf (web.getRenderList());
}
} // namespace

TEST (RoutingWeb, RenderOrderOfChainAndFanIn)
{
    {
        TestAudioNode n0 ("N0"), n1 ("N1"), n2 ("N2");
        TestWiring w;
        ASSERT_TRUE (w.audio (n0, n1));
        ASSERT_TRUE (w.audio (n1, n2));
        EXPECT_EQ (renderOrder (&n2), juce::StringArray ("N0", "N1", "N2"));
    }
    {
        // Output fed by N1 and N2 (in that order of its upstream list), N1 fed by N0.
        TestAudioNode n0 ("N0"), n1 ("N1"), n2 ("N2"), out ("output", { 2, 1, 0, 0 });
        TestWiring w;
        // Upstream nodes are collected from the last input port to the first.
        ASSERT_TRUE (w.audio (n2, out, 0, 0));
        ASSERT_TRUE (w.audio (n1, out, 0, 1));
        ASSERT_TRUE (w.audio (n0, n1));
        ASSERT_EQ (namesOf (out.getUpstreamNodes()), juce::StringArray ("N1", "N2"));
        EXPECT_EQ (renderOrder (&out), juce::StringArray ("N0", "N1", "N2", "output"));
    }
    {
        // A node without upstream nodes renders alone; nodes that don't feed the output stay out.
        TestAudioNode solo ("solo"), other ("other");
        EXPECT_EQ (renderOrder (&solo), juce::StringArray ("solo"));
    }
}

TEST (RoutingWeb, DiamondRendersEveryNodeOnceAfterItsUpstreamNodes)
{
    TestAudioNode src ("src"), a ("a"), b ("b"), out ("out", { 2, 1, 0, 0 });
    TestWiring w;
    ASSERT_TRUE (w.audio (src, a));
    ASSERT_TRUE (w.audio (src, b));
    ASSERT_TRUE (w.audio (a, out, 0, 0));
    ASSERT_TRUE (w.audio (b, out, 0, 1));

    AudioRoutingWeb web (&out);
    web.rebuildRenderList();
    auto order = namesOf (web.getRenderList());
    ASSERT_EQ (order.size(), 4);
    EXPECT_EQ (order[0], "src");
    EXPECT_EQ (order[3], "out");

    web.prepareBlock (64);
    web.render();
    for (auto* n : { &src, &a, &b, &out })
        EXPECT_EQ (n->renderCount, 1) << n->getName();
}

TEST (RoutingWeb, EmptyAndDisabledWebsRenderNothing)
{
    AudioRoutingWeb empty;
    empty.rebuildRenderList();
    EXPECT_TRUE (empty.getRenderList().isEmpty());
    empty.prepareBlock (128);
    empty.render();

    TestAudioNode node ("n");
    AudioRoutingWeb web (&node);
    web.rebuildRenderList();
    web.setEnabled (false);
    web.prepareBlock (128);
    web.render();
    EXPECT_EQ (node.renderCount, 0);

    web.setEnabled (true);
    web.prepareBlock (128);
    web.render();
    EXPECT_EQ (node.renderCount, 1);
}

TEST (RoutingWeb, HandMadeCycleTerminates)
{
    // Connecting before the node lists are rebuilt gets past the cycle test: a cycle by hand.
    TestAudioNode a ("a", { 2, 1, 0, 0 }), b ("b"), out ("out");
    TestWiring w;
    auto ab = AudioConnection::connect (a.audioOut(), b.audioIn());
    auto ba = AudioConnection::connect (b.audioOut(), a.audioIn (1));
    ASSERT_NE (ab, nullptr);
    ASSERT_NE (ba, nullptr);
    ASSERT_TRUE (w.audio (a, out));
    b.rebuildNodeLists();
    a.rebuildNodeLists();

    EXPECT_TRUE (a.dependsOn (&b));
    EXPECT_TRUE (b.dependsOn (&a));

    // No node of the cycle is ever ready, and the output waits on it: nothing can be placed.
    AudioRoutingWeb web (&out);
    web.rebuildRenderList();
    EXPECT_TRUE (web.getRenderList().isEmpty());
    web.prepareBlock (32);
    web.render();
    EXPECT_EQ (out.renderCount, 0);
}

TEST (RoutingWeb, NodeThatCanNeverBeReadyIsSkippedInlineAndOnWorkers)
{
    for (int workers : { 0, 3 })
    {
        TestAudioNode n1 ("n1"), late ("late"), out ("out", { 2, 1, 0, 0 });
        TestWiring w;
        ASSERT_TRUE (w.audio (n1, out, 0, 0));

        AudioRoutingWeb web (&out);
        web.setNumWorkers (workers);
        web.rebuildRenderList();

        // A connection made after the list was built: the output now waits for a node that isn't
        // in the list, so its readiness counter can't reach 0 in this block.
        ASSERT_TRUE (w.audio (late, out, 0, 1));

        web.prepareBlock (32);
        web.render();
        EXPECT_EQ (n1.renderCount, 1) << workers;
        EXPECT_EQ (out.renderCount, 0) << workers;

        // Rebuilt, the late node takes its place and everything renders.
        web.rebuildRenderList();
        web.prepareBlock (32);
        web.render();
        EXPECT_EQ (late.renderCount, 1) << workers;
        EXPECT_EQ (out.renderCount, 1) << workers;
    }
}

TEST (RoutingWeb, WorkersRenderEachNodeAfterItsUpstreamNodes)
{
    std::mutex m;
    juce::StringArray log;
    auto record = [&] (TestAudioNode& n)
    {
        n.passThrough();
        const std::lock_guard<std::mutex> g (m);
        log.add (n.getName());
    };

    TestAudioNode src ("src", { 0, 1, 0, 0 }), a ("a"), b ("b"), c ("c"), out ("out", { 3, 1, 0, 0 });
    for (auto* n : { &src, &a, &b, &c, &out })
        n->onProcess = record;

    TestWiring w;
    ASSERT_TRUE (w.audio (src, a));
    ASSERT_TRUE (w.audio (src, b));
    ASSERT_TRUE (w.audio (b, c));
    ASSERT_TRUE (w.audio (a, out, 0, 0));
    ASSERT_TRUE (w.audio (b, out, 0, 1));
    ASSERT_TRUE (w.audio (c, out, 0, 2));

    AudioRoutingWeb web (&out);
    web.setNumWorkers (3);
    web.rebuildRenderList();

    for (int block = 0; block < 50; ++block)
    {
        log.clear();
        web.prepareBlock (64);
        web.render();
        ASSERT_EQ (log.size(), 5);
        EXPECT_EQ (log[0], "src");
        EXPECT_LT (log.indexOf ("b"), log.indexOf ("c"));
        EXPECT_EQ (log[4], "out");
    }

    // src writes 1.0 and every branch passes it on: the output sums a, b and c.
    EXPECT_FLOAT_EQ (out.audioIn (0).getBuffer().getRecord (0)->data[10], 1.0f);
    EXPECT_FLOAT_EQ (out.audioIn (2).getBuffer().getRecord (1)->data[63], 1.0f);
}

TEST (RoutingWeb, BuildChainsPlacesEveryNode)
{
    AudioRoutingWeb web;

    TestAudioNode single ("single");
    juce::OwnedArray<RoutingWebRenderer::ChainStage> stages;
    web.buildChains ({ &single }, stages);
    ASSERT_EQ (stages.size(), 1);
    ASSERT_EQ (stages[0]->chains.size(), 1);
    EXPECT_EQ (namesOf (*stages[0]->chains[0]), juce::StringArray ("single"));

    // N0 feeds N1 feeds N2: only N1 is a chain link, and its successor ends the run.
    TestAudioNode n0 ("N0"), n1 ("N1"), n2 ("N2");
    TestWiring w;
    ASSERT_TRUE (w.audio (n0, n1));
    ASSERT_TRUE (w.audio (n1, n2));
    stages.clear();
    web.buildChains ({ &n0, &n1, &n2 }, stages);
    ASSERT_EQ (stages.size(), 3);
    EXPECT_EQ (namesOf (*stages[0]->chains[0]), juce::StringArray ("N0"));
    EXPECT_EQ (namesOf (*stages[1]->chains[0]), juce::StringArray ("N1"));
    EXPECT_EQ (namesOf (*stages[2]->chains[0]), juce::StringArray ("N2"));

    // A run of chain links becomes one chain.
    TestAudioNode head ("head"), l1 ("l1"), l2 ("l2"), tail ("tail", { 1, 1, 0, 0 }), end ("end");
    ASSERT_TRUE (w.audio (head, l1));
    ASSERT_TRUE (w.audio (l1, l2));
    ASSERT_TRUE (w.audio (l2, tail));
    ASSERT_TRUE (w.audio (tail, end));
    stages.clear();
    web.buildChains ({ &head, &l1, &l2, &tail, &end }, stages);
    ASSERT_GE (stages.size(), 2);
    EXPECT_EQ (namesOf (*stages[1]->chains[0]), juce::StringArray ("l1", "l2", "tail"));
}
