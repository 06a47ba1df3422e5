#pragma once

#include <juce_events/juce_events.h>

namespace vesk
{
class ModulationList;
class ModulationSourceGroup;
class ModulationSourceFactory;

// A modulation context: the modulation list, the groups of existing sources and the factories of
// new sources that an object offers to the modulation targets below it. A context is filled only
// from another one (adopt, setFrom); the arrays don't own their entries.
class ModulationInfo : public virtual juce::ChangeListener
{
public:
    ModulationInfo() = default;
    ~ModulationInfo() override;

    // The context listens to its list; by default it ignores what it hears.
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    // Takes other's list (listening to it) and appends other's groups and factories.
    virtual void adopt (ModulationInfo& other);

    // Drops the list (no longer listening) and removes other's groups and factories from ours.
    virtual void detach (ModulationInfo& other);

    // Empties this context, then adopts other's.
    virtual void setFrom (ModulationInfo& other);

    // Run after adopting a context.
    virtual void refresh();

    // The same as setFrom: leaves the current context for other's.
    void reattach (ModulationInfo& other) { setFrom (other); }

    ModulationList* getModulationList() const;
    const juce::Array<ModulationSourceGroup*>& getGroups() const { return groups; }
    const juce::Array<ModulationSourceFactory*>& getFactories() const { return factories; }

protected:
    juce::WeakReference<ModulationList> modulationList;
    juce::Array<ModulationSourceGroup*> groups;
    juce::Array<ModulationSourceFactory*> factories;

private:
    JUCE_DECLARE_NON_COPYABLE (ModulationInfo)
};
} // namespace vesk
