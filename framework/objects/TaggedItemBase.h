#pragma once

#include "framework/objects/DraggableObject.h"
#include "framework/objects/NamedObject.h"
#include "framework/objects/SimpleNamableObject.h"

namespace vesk
{

// A small, self-contained description of an object that can travel where the object cannot
// (a drag from one view to another): a tag type saying what kind of thing it describes, a tag
// value holding its content (a file path, an XML text, ...) and a name. It draws as an icon.
class TaggedItemBase : public virtual DraggableObject,
                       public virtual NamedObject
{
public:
    ~TaggedItemBase() override;

    // Called on the first carried item after a drop; nothing to do by default.
    virtual void dropFinished() {}

    virtual juce::String getTagType() const = 0;
    virtual juce::String getTagValue() const = 0;
    // A copy owned by the caller.
    virtual TaggedItemBase* clone() const = 0;

    bool isDifferentFrom (const TaggedItemBase* other) const;
    // Values compare ignoring case, types exactly.
    bool isSameTag (const TaggedItemBase* other) const;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (TaggedItemBase)
};

// A tagged item holding its three texts; its icon is the star.
class SimpleTaggedItem : public TaggedItemBase,
                         public SimpleNamableObject
{
public:
    SimpleTaggedItem (const juce::String& tagValue, const juce::String& tagType, const juce::String& name);
    ~SimpleTaggedItem() override;

    juce::String getTagType() const override;
    juce::String getTagValue() const override;
    juce::String getIconName() const override;
    TaggedItemBase* clone() const override;

private:
    juce::String tagType, tagValue;
};

// An object that can describe itself as a tagged item.
class TaggedItemSource
{
public:
    virtual ~TaggedItemSource();
    // A new item owned by the caller, or null.
    virtual TaggedItemBase* createTaggedItem() = 0;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (TaggedItemSource)
};

// An object that can receive tagged items, choosing them by their tag type.
class TaggedItemHandler
{
public:
    virtual ~TaggedItemHandler();
    virtual bool isInterestedInTag (TaggedItemBase* item) = 0;
    virtual void handleTag (TaggedItemBase* item) = 0;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (TaggedItemHandler)
};

} // namespace vesk
