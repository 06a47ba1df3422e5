/*
 * Delivers integer class messages to registered listeners from the last one to the first, in a way
 * that survives removals during a delivery. Each delivery keeps its cursor in a stack record
 * linked to any delivery it runs within, so removal can correct every active cursor. A skip
 * counter swallows a number of upcoming messages.
 */
#include "framework/objects/ClassMessageBroadcaster.h"

namespace vesk
{
void ClassMessageBroadcaster::addClassMessageListener (ClassMessageListener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

void ClassMessageBroadcaster::removeClassMessageListener (ClassMessageListener* listener)
{
    for (int index = listeners.indexOf (listener); index >= 0; index = listeners.indexOf (listener))
    {
        listeners.remove (index);

        for (auto* d = deliveries; d != nullptr; d = d->outer)
            if (index <= d->next)
                --d->next;
    }
}

void ClassMessageBroadcaster::skipNextMessages (int n)
{
    if (n > 0)
        skipCount = (int) juce::jmin<juce::int64> ((juce::int64) skipCount + n, std::numeric_limits<int>::max());
}

void ClassMessageBroadcaster::sendClassMessage (int code)
{
    if (skipCount > 0)
    {
        --skipCount;
        return;
    }

    // A listener added during the delivery is appended above the cursor and is not called in it.
    Delivery delivery { listeners.size() - 1, deliveries };
    deliveries = &delivery;

    struct Unlink
    {
        ClassMessageBroadcaster& owner;
        Delivery& delivery;
        // The destructor restores the outer delivery even if a handler throws.
        ~Unlink() { owner.deliveries = delivery.outer; }
    } unlink { *this, delivery };

    while (delivery.next >= 0)
    {
        auto* listener = listeners.getUnchecked (delivery.next);
        // The cursor moves before the call, so a listener that removes itself during the call does
        // not disturb the order.
        --delivery.next;
        listener->handleClassMessage (this, code);
    }
}
} // namespace vesk
