/*
 * Implements the audio item list's selection-wide mute and solo, its test for tags, and its class
 * tag. The minimum count is kept at zero or more.
 */
#include "parameters/AudioItemList.h"

#include "framework/objects/AsciiNames.h"

namespace vesk
{
const juce::String AudioItemList::ClassName ("AudioItemList");

// jmax clamps a negative minimum, so a minimum of -3 is stored as 0.
AudioItemList::AudioItemList (VeskHistory* history, int minimum)
    : List (history), XmlAbleList<AudioItem> (history), minimumCount (juce::jmax (0, minimum))
{
}

AudioItemList::~AudioItemList()
{
    masterReference.clear();
}

void AudioItemList::setSelectedMuted (bool value)
{
    auto& selected = getSelection();
    // Walks the selection from its last entry down and skips entries that aren't AudioItems.
    for (int i = selected.getNumSelected(); --i >= 0;)
        if (auto* item = dynamic_cast<AudioItem*> (selected.getSelectedItem (i)))
            item->setMuted (value, false);
}

void AudioItemList::setSelectedSoloed (bool value)
{
    auto& selected = getSelection();
    for (int i = selected.getNumSelected(); --i >= 0;)
        if (auto* item = dynamic_cast<AudioItem*> (selected.getSelectedItem (i)))
            item->setSoloed (value, false);
}

bool AudioItemList::isInterestedInTag (TaggedItemBase* tag)
{
    // Returns at the first item that would take the tag, so an empty list is never interested.
    for (int i = size(); --i >= 0;)
        if (auto* item = getAudioItem (i); item != nullptr && item->isInterestedInTag (tag))
            return true;
    return false;
}

juce::String AudioItemList::getClassTag() const
{
    return ascii::toLowerCase (ClassName);
}
} // namespace vesk
