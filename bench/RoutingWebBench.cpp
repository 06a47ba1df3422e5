#include "bench/TimePerItem.h"
#include "frame/routing/AudioConnection.h"
#include "frame/routing/AudioNode.h"
#include "frame/routing/AudioRoutingWeb.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
// The least a processing node can do: one stereo input copied to one stereo output.
class TrivialNode : public vesk::AudioNode
{
public:
    TrivialNode() : AudioNode (juce::Uuid()), in (getInputs(), vesk::NodePort::input), out (getOutputs(), vesk::NodePort::output)
    {
        addAudioInput (&in);
        addAudioOutput (&out);
    }

    void processBlock() override
    {
        auto& src = in.getBuffer();
        auto& dst = out.getBuffer();
        for (int c = 0; c < dst.getNumChannels(); ++c)
        {
            auto* r = dst.getRecord (c);
            juce::FloatVectorOperations::copy (r->data, src.getRecord (c)->data, r->length);
            ++r->writeCounter;
        }
    }

    vesk::AudioPort in, out;
};

// A chain of n trivial nodes rendered per 512-frame block: the time over n gives the render
// pass's cost per node (preparation, silencing, push along one connection, release).
void renderChain (benchmark::State& state)
{
    const int numNodes = (int) state.range (0);
    std::vector<std::unique_ptr<TrivialNode>> nodes;
    std::vector<std::unique_ptr<vesk::AudioConnection>> connections;
    for (int i = 0; i < numNodes; ++i)
        nodes.push_back (std::make_unique<TrivialNode>());
    for (int i = 1; i < numNodes; ++i)
        connections.push_back (vesk::AudioConnection::connect (nodes[(size_t) i - 1]->out, nodes[(size_t) i]->in));
    for (auto& n : nodes)
        n->rebuildNodeLists();

    vesk::AudioRoutingWeb web (nodes.back().get());
    web.rebuildRenderList();
    web.prepareToRender (512);

    for (auto _ : state)
    {
        web.prepareBlock (512);
        web.render();
        benchmark::DoNotOptimize (nodes.back()->out.getBuffer().getRecord (0)->data[511]);
    }

    reportTimePerItem (state, "time_per_node", numNodes);
}
} // namespace

BENCHMARK (renderChain)->Arg (1)->Arg (8)->Arg (64);
