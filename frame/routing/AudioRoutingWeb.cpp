/*
 * Builds the render list from the nodes that can reach the output node.
 */
#include "frame/routing/AudioRoutingWeb.h"

namespace vesk
{
AudioRoutingWeb::AudioRoutingWeb (RoutingNode* node) : outputNode (node) {}

AudioRoutingWeb::~AudioRoutingWeb() = default;

void AudioRoutingWeb::rebuildRenderList()
{
    // Without an output node the existing render list is left as it is.
    if (outputNode == nullptr)
        return;

    juce::Array<RoutingNode*> nodes;
    if (auto* collection = getNodeCollection())
        collection->collectRoutingNodes (nodes);
    else
        nodes.add (outputNode);

    juce::Array<RoutingNode*> order;
    {
        const juce::ScopedLock sl (getWebLock());
        // Only building the order holds the web lock; setRenderList is called after it is
        // released.
        renderOrderBuilder (order, outputNode, nodes);
    }
    setRenderList (order);
}
} // namespace vesk
