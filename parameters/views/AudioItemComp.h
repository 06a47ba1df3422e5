#pragma once

#include "parameters/views/AudioItemCompLight.h"
#include "parameters/views/MuteSoloButtons.h"

namespace vesk
{
class AudioItem;

// The row of an audio item: mute, solo, name, delete. A click on mute or solo of a selected item
// gives every selected item the clicked item's new state.
class AudioItemComp : public AudioItemCompLight
{
public:
    explicit AudioItemComp (AudioItem* item);
    ~AudioItemComp() override;

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics&) override {}
    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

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
