#include "frame/routing/RoutingWebRenderer.h"

#include <thread>

namespace vesk
{
void renderOrderBuilder (juce::Array<RoutingNode*>& renderList, RoutingNode* outputNode,
                         const juce::Array<RoutingNode*>& nodeList)
{
    renderList.clear();
    if (outputNode == nullptr)
        return;

    juce::Array<RoutingNode*> closure;
    outputNode->collectUpstreamClosure (closure, outputNode);
    closure.add (outputNode);

    for (int i = nodeList.size(); --i >= 0;)
        nodeList.getUnchecked (i)->resetChainCounter (closure.contains (nodeList.getUnchecked (i)));

    // Every node of the closure needs a fresh counter, whether the node list names it or not.
    for (int i = closure.size(); --i >= 0;)
        if (! nodeList.contains (closure.getUnchecked (i)))
            closure.getUnchecked (i)->resetChainCounter (true);

    while (! closure.isEmpty())
    {
        int ready = -1;
        for (int i = closure.size(); --i >= 0;)
        {
            if (closure.getUnchecked (i)->getChainCounter() == 0)
            {
                ready = i;
                break;
            }
        }

        if (ready < 0)
            break; // no node can be placed any more: the rest waits on a cycle

        auto* node = closure.removeAndReturn (ready);
        node->finishChain();
        renderList.add (node);
    }
}

//==============================================================================
class RoutingWebRenderer::Worker : public juce::Thread
{
public:
    Worker (RoutingWebRenderer& w, int index)
        : juce::Thread ("routingworker" + juce::String (index)), web (w) {}

    ~Worker() override
    {
        // A worker's share of a block reads no file and ends within the block: it is waited for,
        // and never killed, which would leave a node's lock held.
        signalThreadShouldExit();
        notify();
        waitForThreadToExit (-1);
    }

    void run() override
    {
        while (! threadShouldExit())
        {
            wait (-1);
            if (threadShouldExit())
                break;

            web.renderOnWorker();
        }
    }

private:
    RoutingWebRenderer& web;
};

//==============================================================================
RoutingWebRenderer::RoutingWebRenderer() : juce::WaitableEvent (false) {}

RoutingWebRenderer::~RoutingWebRenderer()
{
    workers.clear();
    chainStages.clear();
}

void RoutingWebRenderer::rebuildRenderList()
{
    setRenderList ({});
}

void RoutingWebRenderer::setRenderList (const juce::Array<RoutingNode*>& newList)
{
    const juce::ScopedLock sl (webLock);

    if (newList.size() > doneCapacity)
    {
        done.reset (new std::atomic<bool>[(size_t) newList.size()]);
        doneCapacity = newList.size();
    }

    renderList = newList;

    if (preparedBlockSize > 0)
        prepareToRender (preparedBlockSize);
}

void RoutingWebRenderer::prepareToRender (int maximumBlockSize)
{
    const juce::ScopedLock sl (webLock);
    preparedBlockSize = juce::jmax (0, maximumBlockSize);

    for (auto* node : renderList)
        node->allocateStorage (preparedBlockSize);
}

void RoutingWebRenderer::prepareBlock (int newBlockSize)
{
    blockSize = newBlockSize;
    cursor.store (0);

    for (int i = renderList.size(); --i >= 0;)
        renderList.getUnchecked (i)->prepareForRender (newBlockSize);
}

void RoutingWebRenderer::render()
{
    if (! isEnabled() || renderList.isEmpty())
        return;

    if (workers.isEmpty())
    {
        renderInline();
        return;
    }

    for (int i = 0; i < renderList.size(); ++i)
        done[(size_t) i].store (false);
    firstNotDone.store (0);
    busyWorkers.store (workers.size());
    reset();

    for (auto* worker : workers)
        worker->notify();

    wait (-1);
}

void RoutingWebRenderer::renderInline()
{
    while (true)
    {
        const int index = cursor.load();
        if (index >= renderList.size())
            break;

        auto* node = renderList.getUnchecked (index);
        cursor.store (index + 1);

        // Inline, nothing else can release a node later: one that isn't ready now never will be.
        // It is skipped, and still releases its downstream nodes, which then render with its
        // outputs unwritten (silent).
        if (node->getReadinessCounter() != 0)
        {
            node->finishRender();
            continue;
        }

        const juce::ScopedLock nodeLock (node->getNodeLock());
        node->renderNode();
    }
}

void RoutingWebRenderer::markDone (int index) noexcept
{
    done[(size_t) index].store (true);

    // Advance the first index not yet done past every finished node.
    int first = firstNotDone.load();
    while (first < renderList.size() && done[(size_t) first].load())
    {
        if (firstNotDone.compare_exchange_weak (first, first + 1))
            ++first;
    }
}

void RoutingWebRenderer::renderOnWorker()
{
    while (true)
    {
        const int index = cursor.fetch_add (1);
        if (index >= renderList.size())
            break;

        auto* node = renderList.getUnchecked (index);

        // Wait for the upstream nodes; once every node before this one is done and the counter
        // still isn't 0, nothing can release the node any more: skip it.
        bool ready = true;
        while (node->getReadinessCounter() != 0)
        {
            if (firstNotDone.load() >= index && node->getReadinessCounter() != 0)
            {
                ready = false;
                break;
            }
            std::this_thread::yield();
        }

        if (ready)
        {
            const juce::ScopedLock nodeLock (node->getNodeLock());
            node->renderNode();
        }
        else
        {
            node->finishRender();
        }

        markDone (index);
    }

    if (busyWorkers.fetch_sub (1) == 1)
        signal();
}

void RoutingWebRenderer::setNumWorkers (int numWorkers)
{
    numWorkers = juce::jmax (0, numWorkers);

    while (workers.size() > numWorkers)
        workers.removeLast();

    while (workers.size() < numWorkers)
    {
        auto* worker = workers.add (new Worker (*this, workers.size()));
        worker->startThread (juce::Thread::Priority::high);
    }
}

//==============================================================================
void RoutingWebRenderer::buildChains (const juce::Array<RoutingNode*>& nodes, juce::OwnedArray<ChainStage>& stages)
{
    constexpr int maximumStages = 50000;

    juce::Array<RoutingNode*> remaining (nodes);
    juce::Array<RoutingNode*> doneSet, wave;
    stages.add (new ChainStage (this));

    auto allUpstreamDone = [&doneSet] (RoutingNode* node)
    {
        for (auto* up : node->getUpstreamNodes())
            if (! doneSet.contains (up))
                return false;
        return true;
    };

    while (! remaining.isEmpty())
    {
        RoutingNode* start = nullptr;
        for (int i = remaining.size(); --i >= 0 && start == nullptr;)
        {
            auto* node = remaining.getUnchecked (i);
            if (doneSet.isEmpty() ? node->getUpstreamNodes().isEmpty() : allUpstreamDone (node))
                start = node;
        }

        if (stages.size() > maximumStages)
            return;

        if (start == nullptr)
        {
            // Nothing placed since the last stage either: the rest waits on nodes outside the
            // list or on a cycle, and no further stage would place it.
            if (wave.isEmpty())
                return;

            doneSet.addArray (wave);
            wave.clear();
            stages.add (new ChainStage (this));
            continue;
        }

        auto* chain = new juce::Array<RoutingNode*>();
        for (auto* node = start; node != nullptr;)
        {
            chain->addIfNotAlreadyThere (node);
            remaining.removeFirstMatchingValue (node);
            wave.addIfNotAlreadyThere (node);

            RoutingNode* next = nullptr;
            if (node->isChainLink())
                if (auto* successor = node->getSingleSuccessor())
                    if (successor->isChainLink() && remaining.contains (successor))
                        next = successor;
            node = next;
        }

        stages.getLast()->chains.add (chain);
    }
}
} // namespace vesk
