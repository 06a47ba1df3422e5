#pragma once

#include "framework/objects/XmlAbleListItem.h"
#include "parameters/ModulationNode.h"

namespace vesk
{
class ModulationTarget;

// The producing side of modulation: a node whose per-sample values (its value buffer) act on the
// targets it is connected to. Concrete sources make their connections.
class ModulationSource : public ModulationNode,
                         public virtual XmlAbleListItem
{
public:
    // Told when a connection of the source refreshes itself.
    class Owner
    {
    public:
        virtual ~Owner() = default;
        virtual void sourceRefreshed (ModulationSource* source) = 0;
        virtual void connectionRefreshed (ModulationConnection* connection) = 0;

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE (Owner)
    };

    static const juce::String ClassName;

    explicit ModulationSource (NamableObject* nodeOwner = nullptr);
    ~ModulationSource() override;

    // A new connection from this source to target at index, or null.
    virtual ModulationConnection* createConnection (ModulationTarget* target, int index) = 0;

    // The text a saved connection records as "sourceid": the id's text.
    virtual juce::String getIdText() const;

    // An unlisted source is left out of ModulationConnectionSource::getSources.
    bool isUnlisted() const { return unlisted; }
    void setUnlisted (bool shouldBeUnlisted) { unlisted = shouldBeUnlisted; }

    bool getSourceFlag() const { return sourceFlag; }
    void setSourceFlag (bool value) { sourceFlag = value; }

    // Whether the source takes part in processing; a connection from an inactive source is
    // inactive.
    virtual bool isSourceActive() const { return true; }

    // Marks a source made by a target (from its menu or while restoring).
    void setCreatedByTarget (bool value);
    bool isCreatedByTarget() const { return createdByTarget; }

    void setSourceOwner (Owner* newOwner) { sourceOwner = newOwner; }
    Owner* getSourceOwner() const { return sourceOwner.get(); }

    juce::String getClassTag() const override;

private:
    bool unlisted = false;
    bool sourceFlag = false;
    bool createdByTarget = false;
    juce::WeakReference<Owner> sourceOwner;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ModulationSource)
};
} // namespace vesk
