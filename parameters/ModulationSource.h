#pragma once

#include "parameters/AudioItem.h"
#include "parameters/ModulationNode.h"

namespace vesk
{
class ModulationTarget;

// The producing side of modulation: an audio item whose per-sample values (its value buffer) act
// on the targets it is connected to. Concrete sources make their connections. A muted source, or
// one its mute/solo set silences, drives no connection.
class ModulationSource : public ModulationNode,
                         public virtual AudioItem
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

    void setSourceOwner (Owner* newOwner) { sourceOwner = newOwner; }
    Owner* getSourceOwner() const { return sourceOwner.get(); }

    juce::String getClassTag() const override;

private:
    bool unlisted = false;
    bool sourceFlag = false;
    juce::WeakReference<Owner> sourceOwner;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ModulationSource)
};
} // namespace vesk
