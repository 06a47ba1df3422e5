#pragma once

#include <juce_core/juce_core.h>

namespace vesk
{
class ListItem;

// Makes the items of a list; the element may be null (a fresh default item).
class ListItemFactory
{
public:
    virtual ~ListItemFactory() = default;
    virtual ListItem* createItemFromXml (const juce::XmlElement* element) = 0;
};
} // namespace vesk
