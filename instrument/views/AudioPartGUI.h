#pragma once

#include "framework/gui/AudioDragAndDropTarget.h"
#include "instrument/views/AudioLoopGUI.h"

namespace vesk
{
class AudioPart;

// The sample area: the waveform of the part's sample, and the ways to load another sample, a
// right click's pop-up "load sample" (a file chooser) or audio files dropped on it. A load is
// one undo step "load sample"; a file that can't be read changes nothing and the view says so.
// It also opens the missing-file dialog in the editor while samples are missing. Its tooltip says
// what can be done here, which the editor's help bar shows while the pointer rests on it.
class AudioPartGUI : public juce::Component,
                     public juce::SettableTooltipClient,
                     public MarduneDragAndDropTarget,
                     public juce::ChangeListener,
                     private juce::Timer
{
public:
    explicit AudioPartGUI (AudioPart* part);
    ~AudioPartGUI() override;

    // The part or the missing-file list changed (or the view entered an editor).
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void parentHierarchyChanged() override { changeListenerCallback (nullptr); }

    void resized() override;
    void paintOverChildren (juce::Graphics& g) override;
    void mouseUp (const juce::MouseEvent& e) override;

    using MarduneDragAndDropTarget::isInterestedInDragSource;
    using MarduneDragAndDropTarget::itemDropped;
    // Wants payloads holding a file some audio format reads.
    bool isInterestedInDragSource (MarduneTreeItemDragAndDropComponent* payload) override;
    // Loads the first of the payload's audio files that can be read.
    void itemDropped (int x, int y, MarduneTreeItemDragAndDropComponent* payload) override;

    // Loads the first of the files that can be read, as one step "load sample"; answers
    // whether one was loaded. Every file not taken is said in one line of the log, and the view
    // shows why the first was not.
    bool loadFirstReadable (const juce::StringArray& paths);

    AudioLoopGUI& getWaveView() { return waveView; }
    // The note shown after a failed load (empty when none).
    const juce::String& getNote() const { return note; }

private:
    // Shows text over the waveform, at the top of its part on screen; a note goes again after a
    // few seconds.
    void showNote (const juce::String& text);
    void timerCallback() override { showNote ({}); }

    AudioLoopGUI waveView;
    juce::WeakReference<AudioPart> part;
    juce::String note;
    // The "load sample" chooser while it is open: it closes with the view.
    std::unique_ptr<juce::FileChooser> chooser;

    JUCE_DECLARE_NON_COPYABLE (AudioPartGUI)
};
} // namespace vesk
