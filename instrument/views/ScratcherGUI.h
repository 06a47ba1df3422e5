#pragma once

#include "framework/gui/ZoomerViewPort.h"
#include "instrument/views/FrubelLoopGUI.h"
#include "parameters/views/ParameterSlider.h"

namespace vesk
{
class Scratcher;

// The instrument's editor content: the sample with its start marker in a zoomable viewport,
// and the "time" slider (the length of the scratch window) along the bottom edge. A border
// over the whole view resizes it.
class ScratcherGUI : public juce::Component,
                     public juce::ChangeListener
{
public:
    explicit ScratcherGUI (Scratcher& scratcher);
    ~ScratcherGUI() override;

    void resized() override;
    // The views inside follow the engine themselves.
    void changeListenerCallback (juce::ChangeBroadcaster*) override {}

    ToolbarSlider& getTimeSlider() { return timeSlider; }
    FrubelLoopGUI& getLoopView() { return loopView; }
    ZoomerViewPort& getZoomer() { return zoomer; }
    juce::ResizableBorderComponent& getResizer() { return resizer; }

private:
    juce::WeakReference<Scratcher> scratcher;
    ToolbarSlider timeSlider;
    FrubelLoopGUI loopView;
    ZoomerViewPort zoomer;
    juce::ResizableBorderComponent resizer;

    JUCE_DECLARE_NON_COPYABLE (ScratcherGUI)
};
} // namespace vesk
