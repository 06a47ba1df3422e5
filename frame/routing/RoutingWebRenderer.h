#pragma once

#include "frame/routing/RoutingNode.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

namespace vesk
{
// Something that can list every routing node of a web; the render-order builder then resets the
// chain counters of all of them.
class RoutingNodeCollection
{
public:
    virtual ~RoutingNodeCollection() = default;
    virtual void collectRoutingNodes (juce::Array<RoutingNode*>& nodes) = 0;
};

// Fills renderList with every node that feeds outputNode, each after all of its upstream nodes,
// and outputNode last. nodeList holds the nodes whose chain counters are reset besides those of
// the closure. Stops when no node is ready (a cycle): the nodes of the cycle and everything they
// feed stay out of the list.
void renderOrderBuilder (juce::Array<RoutingNode*>& renderList, RoutingNode* outputNode,
                         const juce::Array<RoutingNode*>& nodeList);

// Holds the render list and runs the render pass: inline on the calling thread, node after node,
// or spread over worker threads.
class RoutingWebRenderer : public juce::ChangeBroadcaster,
                           public juce::WaitableEvent
{
public:
    // A run of nodes for parallel rendering: chains whose nodes can render once the earlier
    // stages are done.
    struct ChainStage
    {
        explicit ChainStage (RoutingWebRenderer* w) : web (w) {}

        juce::OwnedArray<juce::Array<RoutingNode*>> chains;
        int counter = 0;
        RoutingWebRenderer* web;
        juce::CriticalSection lock;
    };

    RoutingWebRenderer();
    ~RoutingWebRenderer() override;

    virtual int getNumRenderThreads() const { return 0; }
    virtual void buildChains (const juce::Array<RoutingNode*>& nodes, juce::OwnedArray<ChainStage>& stages);
    virtual void rebuildRenderList();

    // Sizes the storage of every node of the render list for blocks of up to this length and
    // reserves what the render pass needs, so that such blocks allocate nothing. Call after
    // rebuildRenderList, off the audio thread.
    void prepareToRender (int maximumBlockSize);

    // Start of a block: every node of the render list gets storage for blockSize samples (growing
    // once when the block is longer than any before), its port counters cleared and its
    // readiness counter set.
    void prepareBlock (int blockSize);

    // Renders every node of the render list once, each after its upstream nodes. A node whose
    // upstream nodes can never all render (its readiness counter can't reach 0) is skipped.
    void render();

    void setEnabled (bool shouldBeEnabled) noexcept { enabled.store (shouldBeEnabled); }
    bool isEnabled() const noexcept { return enabled.load(); }

    void setNodeCollection (RoutingNodeCollection* collection) noexcept { nodeCollection = collection; }
    RoutingNodeCollection* getNodeCollection() const noexcept { return nodeCollection; }

    // Renders with this many worker threads (0: inline on the calling thread). Not while a block
    // is being rendered.
    void setNumWorkers (int numWorkers);
    int getNumWorkers() const noexcept { return workers.size(); }

    const juce::Array<RoutingNode*>& getRenderList() const noexcept { return renderList; }
    const juce::OwnedArray<ChainStage>& getChainStages() const noexcept { return chainStages; }
    int getBlockSize() const noexcept { return blockSize; }
    juce::CriticalSection& getWebLock() noexcept { return webLock; }

protected:
    // Replaces the render list (under the web lock) and sizes the per-node render state.
    void setRenderList (const juce::Array<RoutingNode*>& newList);

    juce::OwnedArray<ChainStage> chainStages;

private:
    class Worker;
    friend class Worker;

    juce::OwnedArray<Worker> workers;
    RoutingNodeCollection* nodeCollection = nullptr;
    juce::Array<RoutingNode*> renderList;
    std::atomic<int> cursor { 0 };
    int blockSize = 0;
    int preparedBlockSize = 0;
    std::atomic<bool> enabled { true };
    juce::CriticalSection webLock;

    // Parallel pass: which nodes are done, the first index not yet done, workers still busy.
    std::unique_ptr<std::atomic<bool>[]> done;
    int doneCapacity = 0;
    std::atomic<int> firstNotDone { 0 };
    std::atomic<int> busyWorkers { 0 };

    void renderInline();
    void renderOnWorker();
    void markDone (int index) noexcept;

    JUCE_DECLARE_NON_COPYABLE (RoutingWebRenderer)
};
} // namespace vesk
