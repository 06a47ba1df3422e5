#pragma once

#include "framework/objects/ClassMessageListener.h"
#include "instrument/views/RegionGUI.h"

namespace vesk
{
class Loop;

// Shows one loop: a view per marker and per region, rebuilt on every change of the loop. It
// takes no clicks of its own but hears those of its children (and of the sample view below it):
// a right-button drag selects a range, a double click picks a position; both go to the loop's
// listeners. Positions are taken in this view's own coordinates whichever view the mouse
// was on.
class LoopGUI : public juce::Component,
                public juce::ChangeListener,
                public ClassMessageListener
{
public:
    explicit LoopGUI (Loop* loop);
    ~LoopGUI() override;

    // Shows another loop (or none).
    void setLoop (Loop* loop);
    Loop* getLoop() const;

    // Makes the child views anew from the loop.
    void rebuild();

    // A range of the loop's length was selected in a row of regions; the row plays no part.
    virtual void rangeSelected (int row, float start, float end);

    void handleClassMessage (ClassMessageBroadcaster*, int) override {}
    void changeListenerCallback (juce::ChangeBroadcaster*) override { rebuild(); }

    void resized() override;
    void childBoundsChanged (juce::Component*) override { repaint(); }
    void paintOverChildren (juce::Graphics& g) override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;

    int getNumMarkerViews() const { return markerViews.size(); }
    MarkerGUI* getMarkerView (int index) const { return markerViews[index]; }
    int getNumRegionViews() const { return regionViews.size(); }
    RegionGUI* getRegionView (int index) const { return regionViews[index]; }
    bool isSelecting() const { return selecting; }

private:
    void deleteViews();

    bool selecting = false;
    int pressX = 0;
    int dragWidth = 0;
    juce::WeakReference<Loop> loop;
    juce::OwnedArray<RegionGUI> regionViews;
    juce::OwnedArray<MarkerGUI> markerViews;

    JUCE_DECLARE_NON_COPYABLE (LoopGUI)
};
} // namespace vesk
