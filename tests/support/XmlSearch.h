#pragma once

#include <juce_core/juce_core.h>

namespace vesk::test
{
// The first element with the tag among the element's descendants, depth first; null when none.
inline juce::XmlElement* findFirstDescendant (juce::XmlElement& element, const juce::String& tag)
{
    for (auto* child : element.getChildIterator())
    {
        if (child->hasTagName (tag))
            return child;
        if (auto* found = findFirstDescendant (*child, tag))
            return found;
    }
    return nullptr;
}
} // namespace vesk::test
