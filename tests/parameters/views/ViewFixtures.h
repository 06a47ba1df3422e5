#pragma once

#include "framework/objects/HistorySource.h"
#include "framework/objects/LockSource.h"
#include "framework/objects/VeskHistory.h"
#include "parameters/views/ParameterPropertyComp.h"
#include "tests/support/MouseEvents.h"
#include "tests/support/TestOutput.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace vesk::test
{
// Stands in for the editor: hands out its lock and its history to the views below it.
struct EditorStandIn : juce::Component, LockSource, HistorySource
{
    EditorStandIn() { setSize (400, 200); }

    juce::CriticalSection& getLock() override { return lock; }
    VeskHistory* getHistory() override { return &history; }

    juce::CriticalSection lock;
    VeskHistory history { &lock };
};

// Mouse events as the component would receive them, at positions in its own coordinates.
struct Mouse
{
    explicit Mouse (juce::Component& c) : component (c) {}

    juce::MouseEvent event (juce::Point<float> at, juce::ModifierKeys mods, int clicks = 1, bool dragged = false) const
    {
        return mouseEventOn (component, at, downAt, mods, clicks, dragged, now);
    }

    // A press at `at` with the given buttons and keys; later events measure from it.
    void down (juce::Point<float> at, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        downAt = at;
        component.mouseDown (event (at, mods));
    }

    void dragTo (juce::Point<float> at, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        component.mouseDrag (event (at, mods, 1, at != downAt));
    }

    void up (juce::Point<float> at, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        component.mouseUp (event (at, mods, 1, at != downAt));
    }

    void click (juce::Point<float> at, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        down (at, mods);
        up (at, mods);
    }

    void wheel (float deltaX, float deltaY)
    {
        juce::MouseWheelDetails details { deltaX, deltaY, false, false, false };
        component.mouseWheelMove (event (downAt, {}), details);
    }

    juce::Component& component;
    juce::Point<float> downAt;
    juce::Time now { juce::Time::getCurrentTime() };
};

// Takes over settings rows and answers the parameter each one edits (null for other rows).
inline std::vector<Parameter*> rowParameters (juce::Array<juce::PropertyComponent*> given)
{
    juce::OwnedArray<juce::PropertyComponent> rows;
    rows.addArray (given);

    std::vector<Parameter*> parameters;
    for (auto* row : rows)
    {
        auto* parameterRow = dynamic_cast<ParameterPropertyComp*> (row);
        parameters.push_back (parameterRow != nullptr ? parameterRow->getSlider().getParameter() : nullptr);
    }
    return parameters;
}

// Paints the component, children included, on the editor's dark background and writes it;
// answers the picture.
inline juce::Image paintToPng (juce::Component& c, const juce::String& name, int scale = 2)
{
    juce::Image image (juce::Image::ARGB, c.getWidth() * scale, c.getHeight() * scale, true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale ((float) scale));
    g.fillAll (juce::Colour (41, 41, 40));
    c.paintEntireComponent (g, false);
    writePng (image, name);
    return image;
}
} // namespace vesk::test
