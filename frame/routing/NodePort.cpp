/*
 * Builds a port that adds itself to its port list when constructed and removes itself when
 * destroyed. Connection queries walk the connections the concrete port type holds. The connection
 * rule checks direction and duplicate pairs, and uses the owner nodes' dependsOn to refuse a link
 * that would close a cycle.
 */
#include "frame/routing/NodePort.h"

#include "frame/routing/AudioNode.h"

namespace vesk
{
NodePort::NodePort (PortList& list, int dir)
    : AudioItem ("routingnodeport"),
      direction (dir),
      portList (&list),
      ownerNode (list.getOwner())
{
    setTypeName ("routingnodeport");
    renewId();
    list.addPort (this);
}

NodePort::~NodePort()
{
    // Clearing the master reference first makes every weak reference to this port read null while
    // it leaves the list.
    masterReference.clear();
    if (auto* list = portList.get())
        list->removePort (this);
}

AudioNode* NodePort::getOwnerAudioNode() const noexcept
{
    return dynamic_cast<AudioNode*> (getOwnerNode());
}

bool NodePort::isConnectedTo (const NodePort* other) const
{
    for (int i = getNumConnections(); --i >= 0;)
        if (getOtherEnd (i) == other)
            return true;

    return false;
}

NodePort* NodePort::getOtherEnd (int index) const noexcept
{
    auto* c = getConnection (index);
    if (c == nullptr)
        return nullptr;

    return c->getSourcePort() == this ? c->getDestinationPort() : c->getSourcePort();
}

bool NodePort::followsConnectionRules (NodePort* other) const
{
    if (other == nullptr || other == this || other->isConnectedTo (this))
        return false;

    auto* ownNode = getOwnerNode();
    auto* otherNode = other->getOwnerNode();
    if (ownNode == nullptr || otherNode == nullptr)
        return false;

    // An input may take an output only if that output's node does not already depend on this node;
    // a link from that node would otherwise close a cycle.
    if (isInput())
        return other->isOutput() && ! otherNode->dependsOn (ownNode);

    return other->isInput() && ! ownNode->dependsOn (otherNode);
}
} // namespace vesk
