#pragma once

#include <juce_events/juce_events.h>

#include "framework/objects/IconSource.h"
#include "framework/objects/IdObject.h"
#include "framework/objects/SimpleNamableObject.h"
#include "framework/gui/LayoutSlotSource.h"

#include <memory>

namespace juce
{
class Component;
}

namespace vesk
{
class ModulationConnection;

// Common base of modulation sources and targets: a named node with an id, the connections it
// takes part in, and a buffer of per-sample values for one processing block.
class ModulationNode : public virtual juce::ChangeBroadcaster,
                       public virtual SimpleNamableObject,
                       public virtual IdObject,
                       public virtual LayoutSlotSource,
                       public virtual IconSource
{
public:
    // owner: the object whose name the node shows (may be null).
    explicit ModulationNode (NamableObject* owner = nullptr);
    ~ModulationNode() override;

    // The owner's name while the owner exists, else the node's own name.
    virtual juce::String getDisplayName() const;

    // Told the processing sample rate; nodes that derive values from it override this.
    virtual void setSampleRate (double sampleRate);

    // A view of the node, owned by the caller; none by default.
    virtual juce::Component* createView();

    // The node as shown in a layout slot: its view, in the slot "waveView".
    juce::Component* createSlotComponent() override;
    juce::StringArray getSlotNames() const override;

    virtual bool isTargetNode() const { return targetNode; }
    virtual bool getConnectionFlag() const { return connectionFlag; }
    void setConnectionFlag (bool value) { connectionFlag = value; }

    bool isBipolar() const { return bipolar; }

    // True when any connection of the node is highlighted.
    bool anyConnectionActive() const;
    void setConnectionsHighlighted (bool shouldBeHighlighted);

    const juce::Array<ModulationConnection*>& getConnections() const { return connections; }
    int getNumConnections() const { return connections.size(); }

    // Connections join and leave the node as they enter and leave their list.
    void addConnection (ModulationConnection* connection);
    void removeConnection (ModulationConnection* connection);

    // The per-sample values of the current block. setNumValues makes the buffer hold n values
    // (growing the storage only when it is too small: prepare with the block size so that the
    // audio thread never allocates).
    void setNumValues (int numValues);
    int getNumValues() const noexcept { return count; }
    int getValueCapacity() const noexcept { return capacity; }
    double* getValues() noexcept { return values; }
    const double* getValues() const noexcept { return values; }
    float getLastIndex() const noexcept { return lastIndex; }

    juce::CriticalSection& getNodeLock() noexcept { return lock; }

protected:
    bool bipolar = false;

    // Value buffer of one block.
    float lastIndex = -1.0f;
    int count = 0;
    double* values = nullptr;
    int capacity = 0;
    std::unique_ptr<double[]> storage;

    juce::WeakReference<NamableObject> owner;
    juce::CriticalSection lock;
    juce::Array<ModulationConnection*> connections;
    bool connectionFlag = false;
    bool targetNode = false;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (ModulationNode)
    JUCE_DECLARE_NON_COPYABLE (ModulationNode)
};
} // namespace vesk
