#pragma once

#include "framework/gui/AudioDragAndDropTarget.h"
#include "parameters/views/AudioItemCompLight.h"
#include "parameters/views/MuteSoloButtons.h"

namespace vesk
{
class AudioItem;

// The row of an audio item: mute, solo, name, delete. A click on mute or solo of a selected item
// gives every selected item the clicked item's new state. Dragging the row carries the item;
// a dropped item of the same kind replaces it.
class AudioItemComp : public AudioItemCompLight, public MarduneDragAndDropTarget
{
public:
    explicit AudioItemComp (AudioItem* item);
    ~AudioItemComp() override;

    void mouseDrag (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics&) override {}
    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    // Drops go to the item, with the history found above the row.
    using MarduneDragAndDropTarget::isInterestedInDragSource;
    using MarduneDragAndDropTarget::itemDropped;
    bool isInterestedInDragSource (MarduneTreeItemDragAndDropComponent* payload) override;
    void itemDropped (int x, int y, MarduneTreeItemDragAndDropComponent* payload) override;

    AudioItem* getAudioItem() const;
    MuteButton& getMuteButton() noexcept { return muteButton; }
    SoloButton& getSoloButton() noexcept { return soloButton; }

protected:
    // Locked items and the items a list must keep stay, as in the item's menu.
    bool canRemoveItem (ListItem& item) const override;

private:
    juce::WeakReference<AudioItem> audioItem;
    MuteButton muteButton;
    SoloButton soloButton;

    JUCE_DECLARE_NON_COPYABLE (AudioItemComp)
};
} // namespace vesk
