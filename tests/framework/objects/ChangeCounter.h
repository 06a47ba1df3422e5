#pragma once

#include <juce_events/juce_events.h>

namespace vesk::test
{
// Counts the change messages a broadcaster delivers; flush() delivers pending ones at once.
class ChangeCounter : public juce::ChangeListener
{
public:
    explicit ChangeCounter (juce::ChangeBroadcaster& b) : broadcaster (b) { broadcaster.addChangeListener (this); }
    ~ChangeCounter() override { broadcaster.removeChangeListener (this); }

    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }

    int flush()
    {
        broadcaster.dispatchPendingMessages();
        const int n = count;
        count = 0;
        return n;
    }

private:
    juce::ChangeBroadcaster& broadcaster;
    int count = 0;
};
} // namespace vesk::test
