#pragma once

#include "framework/gui/Zoomer.h"
#include "instrument/views/AudioPartGUI.h"
#include "instrument/views/LoopGUI.h"

namespace vesk
{
class AudioPart;
class Loop;

// The zoomable sample view: the waveform and sample loading of a part, with the markers and
// regions of a loop on top. Clicks on the sample area also reach the loop view (a right drag
// selects, a double click picks a position). It lets its viewport zoom in up to five pixels
// per frame of the sample.
class FrubelLoopGUI : public juce::Component,
                      public juce::ChangeListener
{
public:
    static constexpr float pixelsPerFrameAtMostZoom = 5.0f;

    FrubelLoopGUI (AudioPart* part, Loop* loop);
    ~FrubelLoopGUI() override;

    void resized() override;
    // The part changed: its new waveform is shown.
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void mouseMove (const juce::MouseEvent&) override { setMouseCursor (juce::MouseCursor::NormalCursor); }
    void mouseExit (const juce::MouseEvent&) override { setMouseCursor (juce::MouseCursor::NormalCursor); }

    // The widest zoom: frames / viewport width x 5, at least 1; 1 without a sample or while
    // the viewport has no width.
    float computeFitWidth() const;

    Zoomed& getZoomed() { return zoomed; }
    LoopGUI& getLoopView() { return loopView; }
    AudioPartGUI& getPartView() { return partView; }

private:
    Zoomed zoomed;
    LoopGUI loopView;
    AudioPartGUI partView;
    juce::WeakReference<AudioPart> part;
    juce::WeakReference<Loop> loop;

    JUCE_DECLARE_NON_COPYABLE (FrubelLoopGUI)
};
} // namespace vesk
