/*
 * Implements the port lists and the behaviour every routing node shares. This covers XML save and
 * restore of position, the minimised flag and port ids; tracking the group list that holds the
 * node; its quick editors; and the graph walks the render-order builder relies on.
 * rebuildNodeLists caches the routable nodes across each input and output connection. dependsOn
 * and collectUpstreamClosure walk those caches, so their answers are only as current as the last
 * rebuild. The chain counter orders nodes once per build, and the atomic readiness counter gates
 * each node within a block.
 */
#include "frame/routing/RoutingNode.h"

#include "framework/objects/AsciiNames.h"
#include "frame/routing/NodePort.h"
#include "framework/gui/PositionBroadcaster.h"
#include "framework/gui/QuickEditorWindow.h"

namespace vesk
{
const juce::String RoutingNode::ClassName ("RoutingNode");

//==============================================================================
PortList::PortList (RoutingNode& ownerNode) : owner (&ownerNode) {}

PortList::~PortList()
{
    // Ports hold weak references to their list, so a port destroyed after its list reads null here
    // and skips removing itself.
    masterReference.clear();
}

RoutingNode* PortList::getOwner() const noexcept
{
    return owner.get();
}

void PortList::addPort (NodePort* port)
{
    // No duplicate check: each port adds itself once from its constructor, so indices follow
    // creation order.
    ports.add (port);
}

void PortList::removePort (NodePort* port)
{
    ports.removeFirstMatchingValue (port);
}

//==============================================================================
RoutingNode::RoutingNode (const juce::Uuid& id)
    : AudioItem ({}), inputs (*this), outputs (*this), position (std::make_unique<PositionBroadcaster>())
{
    setId (id);
}

RoutingNode::~RoutingNode()
{
    closeQuickEditors();
    masterReference.clear();
}

juce::String RoutingNode::getPortAttributeName (int direction, int index)
{
    // The second output port, direction 1 and index 1, gets "portid_1_1"; the direction digit
    // keeps input and output indices apart.
    return "portid_" + juce::String (direction) + "_" + juce::String (index);
}

//==============================================================================
void RoutingNode::addToXml (juce::XmlElement* parent, int mode)
{
    if (parent == nullptr)
        return;

    auto* element = createElement();
    element->setAttribute ("id", getId().toString());
    RoutingNode::saveMembers (element, mode);
    parent->addChildElement (element);
}

void RoutingNode::restoreFromParent (juce::XmlElement* parent, int mode, VeskHistory* history)
{
    // Without a matching child the node keeps its current id and members.
    if (auto* child = findChild (parent))
    {
        restoreId (*child);
        RoutingNode::restoreMembers (child, mode, history);
    }
}

juce::String RoutingNode::getClassTag() const
{
    return ascii::toLowerCase (ClassName);
}

void RoutingNode::saveMembers (juce::XmlElement* element, int mode)
{
    AudioItem::saveMembers (element, mode);
    element->setAttribute ("position", position->toString());
    element->setAttribute ("minimized", minimized ? 1 : 0);

    // Ids are written by index, so they restore onto the right ports only if the node rebuilds the
    // same ports in the same order.
    for (int i = outputs.size(); --i >= 0;)
        element->setAttribute (getPortAttributeName (NodePort::output, i), outputs.getPort (i)->getId().toString());

    for (int i = inputs.size(); --i >= 0;)
        element->setAttribute (getPortAttributeName (NodePort::input, i), inputs.getPort (i)->getId().toString());
}

void RoutingNode::restoreMembers (juce::XmlElement* element, int mode, VeskHistory* history)
{
    AudioItem::restoreMembers (element, mode, history);
    position->setFromString (element->getStringAttribute ("position"));
    minimized = element->getBoolAttribute ("minimized", false);

    // A port whose attribute is missing keeps its id: an element saved before the port existed
    // must not leave it with the null id, which every other such port would share.
    auto restorePorts = [element] (PortList& list, int direction)
    {
        // Only ports that exist now are restored; saved attributes for higher indices are ignored.
        for (int i = list.size(); --i >= 0;)
        {
            const auto name = getPortAttributeName (direction, i);
            if (element->hasAttribute (name))
                list.getPort (i)->setId (juce::Uuid (element->getStringAttribute (name)));
        }
    };

    restorePorts (outputs, NodePort::output);
    restorePorts (inputs, NodePort::input);
}

//==============================================================================
void RoutingNode::movedToList (List* list)
{
    setList (list);
}

void RoutingNode::setList (List* list)
{
    // Moving into a group keeps editors open. Moving to any other list, or to null (the cast gives
    // null), clears the group and closes them.
    if (auto* g = dynamic_cast<RoutingNodeGroup*> (list))
    {
        group = g;
        return;
    }

    group = nullptr;
    closeQuickEditors();
}

void RoutingNode::onTrashed (bool, VeskHistory*)
{
    closeQuickEditors();
}

void RoutingNode::prepare (int, double) {}

void RoutingNode::setActive (bool shouldBeActive)
{
    AudioItem::setActive (shouldBeActive);
    closeQuickEditors();
}

bool RoutingNode::openQuickEditor (const juce::MouseEvent& e)
{
    if (QuickEditorWindow::bringToFrontFor (this))
        return true;

    auto* content = createEditorComponent (e.originalComponent);
    if (content == nullptr)
        return false;

    QuickEditorWindow::show (this, content, e.originalComponent, {}, {});
    return true;
}

void RoutingNode::closeQuickEditors()
{
    QuickEditorWindow::closeAllFor (this);
}

//==============================================================================
bool RoutingNode::dependsOn (const RoutingNode* other) const
{
    // A node depends on itself, and the direct-upstream check answers the one-hop case without
    // building the walk arrays.
    if (other == this || upstreamNodes.contains (const_cast<RoutingNode*> (other)))
        return true;

    // Walks the upstream nodes (last to first, depth first), visiting each node once, so that a
    // cycle built by hand ends the walk instead of recursing without end.
    juce::Array<const RoutingNode*> visited { this };
    juce::Array<const RoutingNode*> pending;
    for (auto* n : upstreamNodes)
        pending.add (n);

    while (! pending.isEmpty())
    {
        auto* node = pending.removeAndReturn (pending.size() - 1);
        if (visited.contains (node))
            continue;
        visited.add (node);

        // Checking each popped node's upstream list finds other one step early. Example: A is fed
        // by B and B by C; A->dependsOn(C) pops B, sees C in B's list and returns true.
        if (node == other || node->upstreamNodes.contains (const_cast<RoutingNode*> (other)))
            return true;

        for (auto* n : node->upstreamNodes)
            pending.add (n);
    }

    return false;
}

void RoutingNode::collectConnections (juce::Array<NodeConnection*>& connections) const
{
    juce::Array<NodePort*> ports;
    collectPorts (ports);
    // addIfNotAlreadyThere lets a caller gather over several nodes into one array without listing
    // a connection between two of them twice.
    for (int p = ports.size(); --p >= 0;)
        for (int c = ports.getUnchecked (p)->getNumConnections(); --c >= 0;)
            connections.addIfNotAlreadyThere (ports.getUnchecked (p)->getConnection (c));
}

NodePort* RoutingNode::findPortById (const juce::Uuid& id) const
{
    // Outputs are searched before inputs, so with a shared id the output port is returned.
    for (int i = outputs.size(); --i >= 0;)
        if (outputs.getPort (i)->getId() == id)
            return outputs.getPort (i);

    for (int i = inputs.size(); --i >= 0;)
        if (inputs.getPort (i)->getId() == id)
            return inputs.getPort (i);

    return nullptr;
}

void RoutingNode::collectPorts (juce::Array<NodePort*>& ports) const
{
    for (int i = 0; i < inputs.size(); ++i)
        ports.add (inputs.getPort (i));
    for (int i = 0; i < outputs.size(); ++i)
        ports.add (outputs.getPort (i));
}

// Adds the owner node at the far end of each connection of the list's ports, once each, skipping
// gone ports, gone nodes and nodes that are not routable.
static void collectNeighbours (const PortList& list, juce::Array<RoutingNode*>& nodes)
{
    for (int p = list.size(); --p >= 0;)
    {
        auto* port = list.getPort (p);
        for (int c = port->getNumConnections(); --c >= 0;)
        {
            auto* other = port->getOtherEnd (c);
            auto* node = other != nullptr ? other->getOwnerNode() : nullptr;
            if (node != nullptr && node->isRoutable())
                nodes.addIfNotAlreadyThere (node);
        }
    }
}

void RoutingNode::collectUpstreamNodes (juce::Array<RoutingNode*>& nodes) const
{
    collectNeighbours (inputs, nodes);
}

void RoutingNode::collectDownstreamNodes (juce::Array<RoutingNode*>& nodes) const
{
    collectNeighbours (outputs, nodes);
}

void RoutingNode::rebuildNodeLists()
{
    upstreamNodes.clear();
    collectUpstreamNodes (upstreamNodes);
    downstreamNodes.clear();
    collectDownstreamNodes (downstreamNodes);
}

void RoutingNode::collectUpstreamClosure (juce::Array<RoutingNode*>& nodes, const RoutingNode* root)
{
    // The root is never added and links back to it are not followed, so the result excludes the
    // root. Example: O is fed by [A, B] and A by C; the walk from O gives [B, A, C].
    if (this != root)
    {
        // A node already collected has had its upstream nodes collected too (or is being
        // collected further up this walk, in a cycle built by hand): stop here.
        if (nodes.contains (this))
            return;
        nodes.add (this);
    }

    for (int i = upstreamNodes.size(); --i >= 0;)
        if (upstreamNodes.getUnchecked (i) != root)
            upstreamNodes.getUnchecked (i)->collectUpstreamClosure (nodes, root);
}

//==============================================================================
void RoutingNode::resetChainCounter (bool isInClosure)
{
    // A node becomes placeable when the finishChain calls of its upstream nodes bring this count
    // to 0.
    chainCounter = upstreamNodes.size();
    // The mark given by the builder is kept only while the node is in a group with marking on;
    // otherwise it is false.
    inClosure = (group != nullptr && group->isMarkingEnabled()) ? isInClosure : false;
}

void RoutingNode::finishChain()
{
    // The node's own count goes below 0, so a node that has been placed never reads as ready
    // again.
    --chainCounter;
    for (int i = downstreamNodes.size(); --i >= 0;)
        --downstreamNodes.getUnchecked (i)->chainCounter;
}

void RoutingNode::prepareForRender (int)
{
    // The release store publishes the reset count to render threads, which read it with acquire in
    // getReadinessCounter.
    readinessCounter.store (upstreamNodes.size(), std::memory_order_release);
}

void RoutingNode::finishRender() noexcept
{
    // Mirrors finishChain per block: a node fed by two nodes starts at 2 and reads 0 once both
    // have called finishRender.
    readinessCounter.fetch_sub (1, std::memory_order_acq_rel);
    for (int i = downstreamNodes.size(); --i >= 0;)
        downstreamNodes.getUnchecked (i)->readinessCounter.fetch_sub (1, std::memory_order_acq_rel);
}
} // namespace vesk
