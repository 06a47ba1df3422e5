#pragma once

#include <juce_events/juce_events.h>

namespace vesk
{
class ModulationConnection;
class ModulationSource;

// Something that lists modulation sources.
class ModulationSourceProvider : public virtual juce::ChangeBroadcaster
{
public:
    ~ModulationSourceProvider() override = default;
    virtual juce::Array<ModulationSource*> getSources() = 0;
};

// An object that lists the connections of its targets and, from them, their sources.
class ModulationConnectionSource : public ModulationSourceProvider
{
public:
    ~ModulationConnectionSource() override { masterReference.clear(); }

    virtual juce::Array<ModulationConnection*> getConnections() = 0;

    // The sources of the connections (last connection first), each once, without unlisted or
    // deleted sources.
    juce::Array<ModulationSource*> getSources() override;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (ModulationConnectionSource)
};
} // namespace vesk
