/*
 * Derives a provider's list of sources from the connections that a subclass reports.
 */
#include "parameters/ModulationConnectionSource.h"

#include "parameters/ModulationConnection.h"
#include "parameters/ModulationSource.h"

namespace vesk
{
juce::Array<ModulationSource*> ModulationConnectionSource::getSources()
{
    juce::Array<ModulationSource*> sources;
    const auto connections = getConnections();

    // Walks the connections from the last one. Null connections, deleted sources and unlisted
    // sources are skipped, and addIfNotAlreadyThere keeps each source once.
    for (int i = connections.size(); --i >= 0;)
        if (auto* connection = connections.getUnchecked (i))
            if (auto* source = connection->getSource())
                if (! source->isUnlisted())
                    sources.addIfNotAlreadyThere (source);

    return sources;
}
} // namespace vesk
