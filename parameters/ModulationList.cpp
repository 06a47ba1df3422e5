/*
 * Implements the list-wide parts of a modulation list: typed access to connections, selection of
 * one target's connections, and notification of listeners.
 */
#include "parameters/ModulationList.h"

#include "parameters/ModulationConnection.h"

namespace vesk
{
const juce::String ModulationList::ClassName { "ModulationList" };

ModulationList::ModulationList (VeskHistory* history) : List (history) {}

ModulationList::~ModulationList()
{
    masterReference.clear();
}

ModulationConnection* ModulationList::getConnection (int index) const
{
    return dynamic_cast<ModulationConnection*> (getItem (index));
}

void ModulationList::selectConnectionsOfTarget (ModulationTarget* target)
{
    selectedConnections.clearQuick();
    // The previous selection is dropped and its storage released before the scan.
    selectedConnections.minimiseStorageOverheads();

    for (int i = size(); --i >= 0;)
        if (auto* connection = getConnection (i))
            if (connection->getTarget() == target)
                selectedConnections.add (connection);

    sendChangeMessage();
}

void ModulationList::sendListChanged()
{
    // Calls listeners from the last one down, so a listener that removes itself during the call
    // doesn't cause another to be skipped.
    for (int i = listeners.size(); --i >= 0;)
        if (auto* listener = listeners[i])
            listener->modulationListChanged (this);

    sendChangeMessage();
}
} // namespace vesk
