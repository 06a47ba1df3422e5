/*
 * Resolves each end node of a connection through its port, and returns null instead of
 * dereferencing a port that is gone.
 */
#include "frame/routing/NodeConnection.h"

#include "frame/routing/NodePort.h"

namespace vesk
{
RoutingNode* NodeConnection::getSourceNode() const noexcept
{
    auto* p = getSourcePort();
    return p != nullptr ? p->getOwnerNode() : nullptr;
}

RoutingNode* NodeConnection::getDestinationNode() const noexcept
{
    auto* p = getDestinationPort();
    return p != nullptr ? p->getOwnerNode() : nullptr;
}
} // namespace vesk
