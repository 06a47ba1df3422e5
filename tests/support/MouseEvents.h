#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vesk::test
{
// A mouse event on a component as JUCE delivers it to that component: the position and the
// press position in its coordinates, from the main mouse source, at the given time.
inline juce::MouseEvent mouseEventOn (juce::Component& component, juce::Point<float> position = {},
                                      juce::Point<float> pressPosition = {}, juce::ModifierKeys mods = {},
                                      int numClicks = 1, bool dragged = false,
                                      juce::Time when = juce::Time::getCurrentTime())
{
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component,
                             when, pressPosition, when, numClicks, dragged);
}
} // namespace vesk::test
