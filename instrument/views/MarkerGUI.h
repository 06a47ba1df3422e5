#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vesk
{
class Marker;

// A marker as a 10-pixel-wide handle over the whole height of its parent: a line at the
// marker's position with a square at its foot. Dragging it sideways moves the marker; the
// release ends the gesture (the loop's listeners hear of it, the marker sends class message 1)
// and records one "marker change" step when the marker's loop has a history.
class MarkerGUI : public juce::ChangeListener,
                  public juce::Component
{
public:
    static constexpr int handleWidth = 10;

    explicit MarkerGUI (Marker* marker);
    ~MarkerGUI() override;

    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    // The handle's margins around the line.
    juce::BorderSize<int> getHandleBox() const { return juce::BorderSize<int> (handleWidth); }

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void parentSizeChanged() override { updatePosition(); }

    // Puts the line at the marker's position across the parent's width.
    virtual void updatePosition();

    Marker* getMarker() const;
    int getLineOffset() const { return lineOffset; }

protected:
    // The x of the line inside the handle.
    int lineOffset = 0;

private:
    int pressX = 0;
    float valueAtPress = 0.0f;
    juce::WeakReference<Marker> marker;

    JUCE_DECLARE_NON_COPYABLE (MarkerGUI)
};

// The start of a region: its line is the handle's left edge, so the handle lies inside.
class RegionStartMarkerGUI : public MarkerGUI
{
public:
    using MarkerGUI::MarkerGUI;
};

// The end of a region: its line is the handle's right edge, so the handle lies inside.
class RegionEndMarkerGUI : public MarkerGUI
{
public:
    explicit RegionEndMarkerGUI (Marker* marker);
};
} // namespace vesk
