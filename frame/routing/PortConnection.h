#pragma once

#include "frame/routing/NodeConnection.h"
#include "frame/routing/NodePort.h"

#include <memory>

namespace vesk
{
// What both connection kinds share: made between an output and an input port of one kind that
// accept each other, registered with both ports while it lives, inert once a port has gone.
template <typename PortType, typename ConnectionType>
class PortConnection : public NodeConnection
{
public:
    // A connection between the two ports (in either order), or null when the ports refuse it.
    static std::unique_ptr<ConnectionType> connect (PortType& a, PortType& b)
    {
        if (! a.canConnectTo (&b))
            return {};

        auto& output = a.isOutput() ? a : b;
        auto& input = a.isOutput() ? b : a;
        return std::unique_ptr<ConnectionType> (new ConnectionType (output, input));
    }

    ~PortConnection() override { disconnect(); }

    NodePort* getSourcePort() const noexcept override { return source; }
    NodePort* getDestinationPort() const noexcept override { return destination; }

    void portDeleted (NodePort*) override { disconnect(); }

protected:
    PortConnection (PortType& output, PortType& input, ConnectionType* self)
        : source (&output), destination (&input), registered (self)
    {
        source->addConnection (registered);
        destination->addConnection (registered);
    }

    PortType* source;
    PortType* destination;

private:
    ConnectionType* registered;

    void disconnect()
    {
        if (source != nullptr)
            source->removeConnection (registered);
        if (destination != nullptr)
            destination->removeConnection (registered);

        source = nullptr;
        destination = nullptr;
    }

    JUCE_DECLARE_NON_COPYABLE (PortConnection)
};
} // namespace vesk
