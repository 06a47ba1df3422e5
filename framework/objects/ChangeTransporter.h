#pragma once

#include <juce_events/juce_events.h>

namespace vesk
{
// Relays every change message it hears as a change message of its own.
class ChangeTransporter : public juce::ChangeListener, public juce::ChangeBroadcaster
{
public:
    void changeListenerCallback (juce::ChangeBroadcaster*) override { sendChangeMessage(); }
};
} // namespace vesk
