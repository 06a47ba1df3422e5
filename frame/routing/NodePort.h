#pragma once

#include "frame/routing/NodeConnection.h"
#include "frame/routing/RoutingNode.h"

namespace vesk
{
class AudioNode;

// A node's input or output: an audio item in one of its node's two port lists, holding the
// connections that start or end at it. The port joins the list when it is constructed (so its
// index is its creation order) and leaves it when destroyed.
class NodePort : public AudioItem
{
public:
    enum Direction
    {
        input = 0,
        output = 1
    };

    NodePort (PortList& list, int direction);
    ~NodePort() override;

    int getDirection() const noexcept { return direction; }
    bool isInput() const noexcept { return direction == input; }
    bool isOutput() const noexcept { return direction == output; }
    juce::Colour getColour() const noexcept { return colour; }

    PortList* getPortList() const noexcept { return portList.get(); }
    RoutingNode* getOwnerNode() const noexcept { return ownerNode.get(); }
    // The owner node as an AudioNode, or null when it is another kind of node or gone.
    AudioNode* getOwnerAudioNode() const noexcept;

    virtual bool canConnectTo (NodePort* other) = 0;
    virtual int getNumConnections() const noexcept = 0;
    // The connection at index, or null out of range.
    virtual NodeConnection* getConnection (int index) const noexcept = 0;
    virtual int getPortCode() const { return -1; }
    virtual bool isConnectedTo (const NodePort* other) const;
    virtual void sortConnections() {}

    // The port at the other end of the connection at index, or null.
    NodePort* getOtherEnd (int index) const noexcept;

    juce::String getDefaultTag() override { return "jack"; }
    juce::String getIconName() const override { return "jack"; }
    void prepare (int, double) override {}
    void onTrashed (bool, VeskHistory*) override {}

protected:
    // The rule shared by both port kinds: one output to one input, once per pair, and never a
    // connection that closes a cycle.
    bool followsConnectionRules (NodePort* other) const;

    void setColour (juce::Colour c) noexcept { colour = c; }

private:
    int direction;
    juce::Colour colour;
    juce::WeakReference<PortList> portList;
    juce::WeakReference<RoutingNode> ownerNode;

    JUCE_DECLARE_WEAK_REFERENCEABLE (NodePort)
};

// A port whose connections are of one type. Instantiated once, beside the connection type.
template <typename ConnectionType>
class TypedNodePort : public NodePort
{
public:
    TypedNodePort (PortList& list, int dir) : NodePort (list, dir) {}

    ~TypedNodePort() override
    {
        // Connections outlive their ports only as inert objects: tell each one this port is gone.
        for (int i = connections.size(); --i >= 0;)
            if (auto* c = connections[i])
                c->portDeleted (this);
    }

    // A port connects only to a port of its own kind, under the rules every port follows.
    bool canConnectTo (NodePort* other) override
    {
        return dynamic_cast<TypedNodePort*> (other) != nullptr && followsConnectionRules (other);
    }

    int getNumConnections() const noexcept override { return connections.size(); }
    NodeConnection* getConnection (int index) const noexcept override { return connections[index]; }
    ConnectionType* getTypedConnection (int index) const noexcept { return connections[index]; }

    // Registration by the connections themselves.
    void addConnection (ConnectionType* c) { connections.addIfNotAlreadyThere (c); }
    void removeConnection (ConnectionType* c) { connections.removeAllInstancesOf (c); }

protected:
    juce::Array<ConnectionType*> connections;
};
} // namespace vesk
