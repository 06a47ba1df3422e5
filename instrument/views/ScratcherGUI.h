#pragma once

#include "framework/gui/ZoomerViewPort.h"
#include "framework/objects/LockSource.h"
#include "instrument/views/FrubelLoopGUI.h"
#include "parameters/views/ParameterSlider.h"

namespace vesk
{
class Scratcher;

// The instrument's editor content: the sample with its start marker in a zoomable viewport,
// and the "time" slider (the length of the scratch window) along the bottom edge. A border
// over the whole view resizes it.
//
// Edits below it take a lock of this view rather than the editor's (the frame's, which the
// audio thread holds for every block): a new "time" makes the engine read its window from the
// file, and the audio thread must not wait for that. The engine swaps the new window in under
// its own lock; nothing the audio thread reads needs the frame lock for these edits.
class ScratcherGUI : public juce::Component,
                     public juce::ChangeListener,
                     public LockSource
{
public:
    explicit ScratcherGUI (Scratcher& scratcher);
    ~ScratcherGUI() override;

    void resized() override;
    // The views inside follow the engine themselves.
    void changeListenerCallback (juce::ChangeBroadcaster*) override {}

    juce::CriticalSection& getLock() override { return editLock; }
    using LockSource::getLock;

    ToolbarSlider& getTimeSlider() { return timeSlider; }
    FrubelLoopGUI& getLoopView() { return loopView; }
    ZoomerViewPort& getZoomer() { return zoomer; }
    juce::ResizableBorderComponent& getResizer() { return resizer; }

private:
    juce::CriticalSection editLock;
    juce::WeakReference<Scratcher> scratcher;
    ToolbarSlider timeSlider;
    FrubelLoopGUI loopView;
    ZoomerViewPort zoomer;
    juce::ResizableBorderComponent resizer;

    JUCE_DECLARE_NON_COPYABLE (ScratcherGUI)
};
} // namespace vesk
