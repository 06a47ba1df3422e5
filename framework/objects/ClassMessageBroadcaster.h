#pragma once

#include <juce_core/juce_core.h>

#include "framework/objects/ClassMessageListener.h"

namespace vesk
{
// Synchronous notification with the sender and an integer code whose meaning the sending class
// defines. The last registered listener hears a message first. A skip counter lets a sender
// swallow its next messages.
//
// Listeners may remove themselves or others while a message is delivered: removed listeners are
// not called any more, the remaining ones are each called once. Listeners added during delivery
// hear the next message. Delivery allocates nothing.
class ClassMessageBroadcaster
{
public:
    ClassMessageBroadcaster() = default;
    ~ClassMessageBroadcaster() = default;

    // Appends the listener unless it is already registered.
    void addClassMessageListener (ClassMessageListener* listener);

    // Removes the listener; an absent one is ignored.
    void removeClassMessageListener (ClassMessageListener* listener);

    // Swallows the next n messages (a negative count swallows nothing).
    void skipNextMessages (int n);

    void sendClassMessage (int code);

    int getNumClassMessageListeners() const { return listeners.size(); }

private:
    // One per delivery under way (deliveries nest when a listener sends again); a removal moves
    // each one's position so that no listener is skipped or called twice.
    struct Delivery
    {
        int next;
        Delivery* outer;
    };

    juce::Array<ClassMessageListener*> listeners;
    int skipCount = 0;
    Delivery* deliveries = nullptr;

    JUCE_DECLARE_NON_COPYABLE (ClassMessageBroadcaster)
};
} // namespace vesk
