/*
 * Compares tagged items by type and value, and gives a simple item that holds both texts with a
 * name. The comparisons go through the virtual getters, so any subclass's own texts are the ones
 * compared.
 */
#include "framework/objects/TaggedItemBase.h"

namespace vesk
{

TaggedItemBase::~TaggedItemBase() = default;

bool TaggedItemBase::isDifferentFrom (const TaggedItemBase* other) const
{
    return ! isSameTag (other);
}

bool TaggedItemBase::isSameTag (const TaggedItemBase* other) const
{
    // A null item matches nothing, so isDifferentFrom reports it as different.
    if (other == nullptr)
        return false;

    // The value ignores case and the type does not: values "A.wav" and "a.WAV" of one type are the
    // same tag.
    return getTagValue().equalsIgnoreCase (other->getTagValue()) && getTagType() == other->getTagType();
}

//==============================================================================
SimpleTaggedItem::SimpleTaggedItem (const juce::String& value, const juce::String& type, const juce::String& name)
{
    setName (name);
    tagType = type;
    tagValue = value;
}

SimpleTaggedItem::~SimpleTaggedItem() = default;

juce::String SimpleTaggedItem::getTagType() const
{
    return tagType;
}

juce::String SimpleTaggedItem::getTagValue() const
{
    return tagValue;
}

juce::String SimpleTaggedItem::getIconName() const
{
    return "star";
}

TaggedItemBase* SimpleTaggedItem::clone() const
{
    return new SimpleTaggedItem (getTagValue(), getTagType(), getName());
}

//==============================================================================
TaggedItemSource::~TaggedItemSource() = default;
TaggedItemHandler::~TaggedItemHandler() = default;

} // namespace vesk
