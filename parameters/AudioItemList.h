#pragma once

#include "framework/objects/XmlAbleList.h"
#include "parameters/AudioItem.h"

namespace vesk
{
// The owning list of audio items: a mute/solo set, a saved list and its own item factory, with a
// minimum item count below which items can't be removed.
class AudioItemList : public MuteSoloSet,
                      public XmlAbleList<AudioItem>,
                      public TaggedItemHandler
{
public:
    static const juce::String ClassName;

    explicit AudioItemList (VeskHistory* history = nullptr, int minimumCount = 0);
    ~AudioItemList() override;

    int getMinimumCount() const noexcept { return minimumCount; }
    void setMinimumCount (int count) noexcept { minimumCount = juce::jmax (0, count); }

    AudioItem* getAudioItem (int index) const noexcept { return getTypedItem (index); }

    // Mutes / solos every selected item, last selected first.
    void setSelectedMuted (bool value);
    void setSelectedSoloed (bool value);

    // A new item made for the element (which may be null), or null; subclasses know their kinds.
    ListItem* createItemFromXml (const juce::XmlElement*) override { return nullptr; }

    // The list is interested in tags that one of its items would take; it takes no action on them.
    bool isInterestedInTag (TaggedItemBase* tag) override;
    void handleTag (TaggedItemBase*) override {}

    juce::String getClassTag() const override;

private:
    int minimumCount;

    JUCE_DECLARE_WEAK_REFERENCEABLE (AudioItemList)
};
} // namespace vesk
