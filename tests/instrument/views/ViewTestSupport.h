#pragma once

#include "tests/support/MouseEvents.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <initializer_list>

namespace vesk::test
{
// A gesture on one component, told first to the component and then to the views that listen to
// its mouse (as JUCE's dispatch does). Positions are in the component's coordinates.
class MouseGesture
{
public:
    MouseGesture (juce::Component& target, std::initializer_list<juce::MouseListener*> listeners = {});

    void press (juce::Point<int> at, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier);
    void dragTo (juce::Point<int> to);
    void release();
    void doubleClick (juce::Point<int> at);

    // Press, drags in steps of at most 10 pixels, release.
    void drag (juce::Point<int> from, juce::Point<int> to, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier);

private:
    template <typename Handler>
    void send (Handler handler, const juce::MouseEvent& e);

    juce::Component::SafePointer<juce::Component> target;
    juce::Array<juce::MouseListener*> listeners;
    juce::Point<int> pressPosition, position;
    juce::ModifierKeys mods;
    bool dragged = false;
};

// Paints the component (and its children) into a new ARGB image of its size, over the
// background colour.
juce::Image snapshot (juce::Component& component, juce::Colour background = juce::Colours::transparentBlack);

// Counts the pixels of the image area that differ from the colour (alpha included).
int countPixelsNotOf (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour);
} // namespace vesk::test
