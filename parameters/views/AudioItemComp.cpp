#include "parameters/views/AudioItemComp.h"

#include "framework/gui/FrubelLook.h"
#include "parameters/AudioItemList.h"

namespace vesk
{
AudioItemComp::AudioItemComp (AudioItem* item)
    : AudioItemCompLight (item), audioItem (item), muteButton (item), soloButton (item)
{
    muteButton.addListener (this);
    soloButton.addListener (this);
    addAndMakeVisible (muteButton);
    addAndMakeVisible (soloButton);
}

AudioItemComp::~AudioItemComp()
{
    muteButton.removeListener (this);
    soloButton.removeListener (this);
}

AudioItem* AudioItemComp::getAudioItem() const
{
    return audioItem.get();
}

void AudioItemComp::paint (juce::Graphics& g)
{
    if (audioItem.get() == nullptr)
        return;

    AudioItemCompLight::paint (g);
}

void AudioItemComp::resized()
{
    muteButton.setBounds (0, 0, rowHeight, rowHeight);
    soloButton.setBounds (muteButton.getRight(), 0, rowHeight, rowHeight);

    const int x = muteButton.getWidth() + soloButton.getWidth();
    const int labelWidth = juce::jmax (0, getWidth() - rowHeight - x);
    getNameLabel().setBounds (x, 0, labelWidth, rowHeight);
    getDeleteButton().setBounds (x + labelWidth, 0, rowHeight, rowHeight);
}

bool AudioItemComp::canRemoveItem (ListItem&) const
{
    auto* i = audioItem.get();
    return i != nullptr && i->isRemovable();
}

void AudioItemComp::buttonClicked (juce::Button* button)
{
    auto* i = audioItem.get();

    auto* selectedIn = i != nullptr && i->isSelectedInList() ? i->getAudioItemList() : nullptr;

    if (button == &muteButton)
    {
        if (selectedIn != nullptr)
            selectedIn->setSelectedMuted (i->isMuted());
    }
    else if (button == &soloButton)
    {
        if (selectedIn != nullptr)
            selectedIn->setSelectedSoloed (i->isSoloed());
    }
    else if (button == &getDeleteButton())
    {
        removeItem ("remove");
    }
    else
    {
        AudioItemCompLight::buttonClicked (button);
    }
}

void AudioItemComp::changeListenerCallback (juce::ChangeBroadcaster*)
{
    repaint();
}
} // namespace vesk
