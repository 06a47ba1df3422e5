#pragma once

#include "instrument/views/MarkerGUI.h"

namespace vesk
{
class LoopGUI;
class Region;

// A region as a box over its span of the loop view. Only a 10-pixel strip (at the top for the
// loop's first region, else at the bottom) takes the mouse: dragging it moves the region
// keeping its length, one "region change" step when the loop has a history. Its two ends are
// marker views that live in the loop view, above everything else.
class RegionGUI : public juce::Component,
                  public juce::ChangeListener,
                  public juce::Timer
{
public:
    static constexpr int stripHeight = 10;

    RegionGUI (Region* region, LoopGUI* loopView);
    ~RegionGUI() override;

    // Spans the region's share of the parent's width, over the parent's height.
    void updateBounds();
    void parentSizeChanged() override { updateBounds(); }

    bool hitTest (int x, int y) override;
    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void enablementChanged() override { repaint(); }

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    // Fades the highlight away.
    void timerCallback() override;

    void setStripAtTop (bool atTop) { stripAtTop = atTop; }
    bool isStripAtTop() const { return stripAtTop; }
    float getFlash() const { return flash; }
    Region* getRegion() const;
    MarkerGUI& getStartMarkerView() { return *startMarkerView; }
    MarkerGUI& getEndMarkerView() { return *endMarkerView; }

private:
    int getStripY() const { return stripAtTop ? 0 : getHeight() - stripHeight; }

    bool stripAtTop = false;
    juce::WeakReference<Region> region;
    juce::Component::SafePointer<LoopGUI> loopView;
    std::unique_ptr<RegionStartMarkerGUI> startMarkerView;
    std::unique_ptr<RegionEndMarkerGUI> endMarkerView;
    float startAtPress = 0.0f;
    float flash = 0.0f;

    JUCE_DECLARE_NON_COPYABLE (RegionGUI)
};
} // namespace vesk
