/*
 * Implements the audio item row. It listens to its own mute and solo buttons and starts a drag
 * payload carrying the item. It hands drops to the item together with the row's history. It lays
 * out mute, solo, name and delete in one row, each square button as wide as the row is high. A
 * click on mute or solo of a selected item passes that item's new state to the selected items of
 * its list.
 */
#include "parameters/views/AudioItemComp.h"

#include "framework/gui/FrubelLook.h"
#include "framework/gui/MarduneTreeItemDragAndDropComponent.h"
#include "framework/objects/VeskHistory.h"
#include "parameters/AudioItemList.h"

namespace vesk
{
AudioItemComp::AudioItemComp (AudioItem* item)
    : AudioItemCompLight (item), MarduneDragAndDropTarget (this), audioItem (item), muteButton (item), soloButton (item)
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

void AudioItemComp::mouseDrag (const juce::MouseEvent& e)
{
    auto* i = audioItem.get();
    // A press on a slider belongs to the slider, and a press that has not moved yet must not start
    // a drag. A row whose item has gone starts nothing.
    if (i == nullptr || isSliderEvent (e) || ! e.mouseWasDraggedSinceMouseDown())
        return;

    auto* payload = MarduneTreeItemDragAndDropComponent::beginNewPayload();
    // The payload carries the history found above the row, so the change made on drop can be
    // recorded there.
    payload->setHistory (VeskHistory::getHistory (this));
    payload->addObject (i);
    payload->setModifiers (e.mods);
    payload->startDrag (this);
}

bool AudioItemComp::isInterestedInDragSource (MarduneTreeItemDragAndDropComponent* payload)
{
    auto* i = audioItem.get();
    return i != nullptr && i->isInterestedInDragSource (payload);
}

void AudioItemComp::itemDropped (int x, int y, MarduneTreeItemDragAndDropComponent* payload)
{
    auto* i = audioItem.get();
    if (i == nullptr || payload == nullptr)
        return;

    // The history is set from the receiving row before the item handles the drop.
    payload->setHistory (VeskHistory::getHistory (this));
    i->itemDropped (x, y, payload);
}

void AudioItemComp::paint (juce::Graphics& g)
{
    if (audioItem.get() == nullptr)
        return;

    AudioItemCompLight::paint (g);
    paintDropHighlight (g, getLocalBounds().toFloat());
}

void AudioItemComp::resized()
{
    muteButton.setBounds (0, 0, rowHeight, rowHeight);
    soloButton.setBounds (muteButton.getRight(), 0, rowHeight, rowHeight);

    const int x = muteButton.getWidth() + soloButton.getWidth();
    // Example: width 200 and rowHeight 20 give mute at 0–20, solo at 20–40, name at 40–180 (200 −
    // 20 − 40 = 140 wide) and delete at 180–200. jmax keeps the label width at zero in a row
    // narrower than three buttons.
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

    // Only an item selected in its list passes its state on. The button has already switched the
    // item's flag before the click arrives, so the state read here is the new one.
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
        // This row's delete button removes under the fixed transaction name "remove", not the
        // item-named one the base row uses.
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
