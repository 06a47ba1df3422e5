#pragma once

namespace vesk
{
class NodePort;
class RoutingNode;

// What ports and nodes need of a connection: the output port it starts from, the input port it
// ends at, and a push that carries the source's block to the destination once per block. A
// connection whose port has gone reports null for that port and pushes nothing.
class NodeConnection
{
public:
    virtual ~NodeConnection() = default;

    virtual NodePort* getSourcePort() const noexcept = 0;
    virtual NodePort* getDestinationPort() const noexcept = 0;

    // The owner nodes of the two ports, or null.
    RoutingNode* getSourceNode() const noexcept;
    RoutingNode* getDestinationNode() const noexcept;

    // Carries this block from the source port to the destination port and raises the write
    // counters of what it wrote. Runs on the audio thread: allocates nothing.
    virtual void push() noexcept = 0;

    // Brings the connection up to date with its ports (channel counts).
    virtual void refresh() {}

    // Called by a port that is being destroyed: the connection forgets it and leaves the other
    // port's connection list.
    virtual void portDeleted (NodePort* port) = 0;
};
} // namespace vesk
