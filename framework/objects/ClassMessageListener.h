#pragma once

namespace vesk
{
class ClassMessageBroadcaster;

// The codes the framework's senders use.
namespace classMessage
{
// The sender moved or changed (a marker, a region, a zoom range), or is going away: look again.
constexpr int moved = 0;
// An edit gesture on the sender ended (a drag released): the moment to record an undo step.
constexpr int gestureEnded = 1;
// A code a region passes on to its own listeners as gestureEnded, like any code but moved.
constexpr int relayedToRegion = 5;
} // namespace classMessage

// Hears class messages at once, on the sender's thread. A listener removes itself from every
// broadcaster it joined before it is destroyed.
class ClassMessageListener
{
public:
    virtual void handleClassMessage (ClassMessageBroadcaster* sender, int code) = 0;
    virtual ~ClassMessageListener() = default;
};
} // namespace vesk
