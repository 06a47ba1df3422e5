/*
 * Keeps each member's active flag in step with the mute and solo flags of all members of its set.
 * Items change their flags or membership, then have the set recompute at once or later through the
 * asynchronous updater; leaving a set recomputes the old set at once.
 */
#include "parameters/MuteSoloItem.h"

#include "framework/objects/AsciiNames.h"

namespace vesk
{
MuteSoloSet::~MuteSoloSet()
{
    masterReference.clear();
    // A pending update is cancelled so none runs on the destroyed set.
    cancelPendingUpdate();
}

void MuteSoloSet::handleAsyncUpdate()
{
    // First pass: whether any member that takes part is soloed. Example: A soloed, B plain, C not
    // taking part gives A and C sounding, B silent.
    bool anySoloed = false;
    for (auto* item : members)
        anySoloed = anySoloed || (item->soloed && item->takesPartInSolo());

    for (auto* item : members)
    {
        const bool sounds = ! item->muted && (! anySoloed || item->soloed || ! item->takesPartInSolo());
        // activeChanged runs only for members whose flag actually changed.
        if (sounds != item->active)
        {
            item->active = sounds;
            item->activeChanged();
        }
    }
}

//==============================================================================
const juce::String MuteSoloItem::ClassName ("MuteSoloItem");

MuteSoloItem::MuteSoloItem (MuteSoloSet* set)
{
    setMuteSoloSet (set, false);
}

MuteSoloItem::~MuteSoloItem()
{
    masterReference.clear();
    setMuteSoloSet (nullptr, false);
}

void MuteSoloItem::updateSet (bool now)
{
    if (auto* set = muteSoloSet.get())
    {
        if (now)
            set->handleAsyncUpdate();
        else
            set->triggerAsyncUpdate();
    }
}

void MuteSoloItem::setFlag (bool& flag, bool value, bool now)
{
    if (value == flag)
        return;

    flag = value;
    updateSet (now);
    sendChangeMessage();
}

void MuteSoloItem::setMuted (bool value, bool now)
{
    setFlag (muted, value, now);
}

void MuteSoloItem::setSoloed (bool value, bool now)
{
    setFlag (soloed, value, now);
}

void MuteSoloItem::setMuteSoloSet (MuteSoloSet* set, bool now)
{
    if (auto* old = muteSoloSet.get())
    {
        // The old set recomputes at once, so the remaining members stop depending on this one's
        // solo.
        old->members.removeAllInstancesOf (this);
        old->members.minimiseStorageOverheads();
        old->handleAsyncUpdate();
        sendChangeMessage();
    }

    muteSoloSet = set;
    if (set == nullptr)
        return;

    set->members.add (this);
    updateSet (now);
    sendChangeMessage();
}

juce::String MuteSoloItem::getClassTag() const
{
    return ascii::toLowerCase (ClassName);
}

void MuteSoloItem::saveMembers (juce::XmlElement* element, int)
{
    element->setAttribute ("muted", muted ? 1 : 0);
    element->setAttribute ("soloed", soloed ? 1 : 0);
}

void MuteSoloItem::restoreMembers (juce::XmlElement* element, int, VeskHistory*)
{
    // Both flags defer their set updates; a missing attribute reads as false.
    setFlag (soloed, element->getBoolAttribute ("soloed", false), false);
    setFlag (muted, element->getBoolAttribute ("muted", false), false);
}
} // namespace vesk
