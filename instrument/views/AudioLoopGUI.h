#pragma once

#include "framework/objects/ClassMessageListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vesk
{
class AudioDataOverviewImage;

// The waveform of a sample: one band per channel, drawn from the sample's overview only for the
// part of the view that is visible (the view may be zoomed far wider than its viewport), with
// the part of the sample not yet loaded veiled. Without an overview it shows a short text.
// While an overview is still being computed, repaints are paced by a timer.
class AudioLoopGUI : public juce::Component,
                     public ClassMessageListener,
                     public juce::ChangeListener,
                     public juce::Timer,
                     public juce::ComponentListener
{
public:
    explicit AudioLoopGUI (AudioDataOverviewImage* overview);
    ~AudioLoopGUI() override;

    // Shows another overview, or none (then the text); repaints at once.
    void setOverview (AudioDataOverviewImage* overview);
    AudioDataOverviewImage* getOverview() const;

    void paint (juce::Graphics& g) override;

    // The overview changed: repaint now when it is complete, else within 125 ms.
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback() override;
    void handleClassMessage (ClassMessageBroadcaster*, int) override {}

    // Follows the zoomed component above, whose moves and resizes scroll and zoom this view.
    void parentHierarchyChanged() override;
    void componentMovedOrResized (juce::Component&, bool, bool) override { repaint(); }

    // The part of the view not hidden by its parents, in its own coordinates.
    juce::Rectangle<int> getVisibleArea() const;

    // The last rendering of the visible area (invalid before the first).
    const juce::Image& getImage() const { return image; }
    int getMargin() const { return margin; }

private:
    void renderVisibleArea (juce::Rectangle<int> visible);
    bool isLoaded() const;

    juce::Component::SafePointer<juce::Component> listened;
    int margin = 10;
    juce::Image image;
    juce::WeakReference<AudioDataOverviewImage> overview;

    JUCE_DECLARE_NON_COPYABLE (AudioLoopGUI)
};
} // namespace vesk
