#pragma once

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

namespace vesk
{

// A rectangle that can be set from its text form and then tells its listeners.
class PositionBroadcaster : public juce::Rectangle<int>,
                            public juce::ChangeBroadcaster
{
public:
    PositionBroadcaster() = default;

    // Reads "x y width height" as juce::Rectangle<int>::toString writes it. Pieces are separated
    // by any of ",; \t\r\n" (two in a row make an empty piece); a missing or non-numeric piece
    // reads 0 and numbers beyond the int range are limited to it. Always sends a change message.
    void setFromString (const juce::String& text);

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (PositionBroadcaster)
};

} // namespace vesk
