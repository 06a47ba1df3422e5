/*
 * Implements a modulation node's display name, its connection pointers (which the connections add
 * and remove themselves), highlight fan-out, and its per-block value buffer.
 */
#include "parameters/ModulationNode.h"

#include "parameters/ModulationConnection.h"

namespace vesk
{
ModulationNode::ModulationNode (NamableObject* nodeOwner)
    : owner (nodeOwner)
{
}

ModulationNode::~ModulationNode()
{
    // The connections are not ours: they hold this node weakly and see it gone.
    masterReference.clear();
}

juce::String ModulationNode::getDisplayName() const
{
    if (auto* o = owner.get())
        return o->getName();

    return getName();
}

void ModulationNode::setSampleRate (double) {}

juce::Component* ModulationNode::createView() { return nullptr; }

juce::Component* ModulationNode::createSlotComponent() { return createView(); }

juce::StringArray ModulationNode::getSlotNames() const { return { "waveView" }; }

bool ModulationNode::anyConnectionActive() const
{
    for (int i = connections.size(); --i >= 0;)
        if (connections.getUnchecked (i)->isHighlighted())
            return true;

    return false;
}

void ModulationNode::setConnectionsHighlighted (bool shouldBeHighlighted)
{
    for (int i = connections.size(); --i >= 0;)
        connections.getUnchecked (i)->setHighlighted (shouldBeHighlighted);
}

void ModulationNode::addConnection (ModulationConnection* connection)
{
    // Null is ignored, and a repeated add keeps a single entry.
    if (connection != nullptr)
        connections.addIfNotAlreadyThere (connection);
}

void ModulationNode::removeConnection (ModulationConnection* connection)
{
    connections.removeAllInstancesOf (connection);
}

void ModulationNode::setNumValues (int numValues)
{
    numValues = juce::jmax (0, numValues);

    // The storage only grows. For example, at capacity 512, setNumValues(256) keeps the storage
    // and sets count 256 and lastIndex 255, while setNumValues(1024) allocates new zero-filled
    // storage and drops the old values.
    if (numValues > capacity)
    {
        storage.reset (new double[(size_t) numValues]());
        capacity = numValues;
    }

    values = storage.get();
    count = numValues;
    // With 0 values, lastIndex is -1 and values points at the current storage, which is null if
    // nothing was ever allocated.
    lastIndex = (float) (numValues - 1);
}
} // namespace vesk
