#pragma once

#include <juce_events/juce_events.h>

namespace vesk
{
// Something with a name; name changes are announced through the object's one change broadcaster.
class NamedObject : public virtual juce::ChangeBroadcaster
{
public:
    virtual juce::String getName() const = 0;
    ~NamedObject() override = default;
};
} // namespace vesk
