#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vesk::test
{
// Real mouse input through a window's peer (positions in the window's coordinates): the events
// take JUCE's whole path, mouse sources, drags and listeners included. Needs a display.
struct PeerMouse
{
    explicit PeerMouse (juce::Component& window) : peer (window.getPeer()) {}

    // Moves the mouse with the given buttons and keys down (none: a plain move or a release).
    void operator() (float x, float y, juce::ModifierKeys mods = {}) const
    {
        juce::ModifierKeys::currentModifiers = mods;
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, { x, y }, mods,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
    }

    // One wheel step at (x, y) with the given keys held.
    void wheel (float x, float y, float deltaY, juce::ModifierKeys mods = {}) const
    {
        (*this) (x, y, mods);
        juce::MouseWheelDetails details {};
        details.deltaY = deltaY;
        peer->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, { x, y },
                                juce::Time::currentTimeMillis(), details);
        juce::ModifierKeys::currentModifiers = {};
    }

    juce::ComponentPeer* peer;
};
} // namespace vesk::test
