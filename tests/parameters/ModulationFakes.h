#pragma once

#include "framework/objects/OwnedList.h"
#include "parameters/ModulationConnection.h"
#include "parameters/ModulationList.h"
#include "parameters/ModulationSource.h"

// Nothing in the product is a modulation source, source group or modulation list; these doubles
// stand in for them in tests.
namespace vesk::test
{
// A source whose connections can be refused.
class FakeSource : public ModulationSource
{
public:
    explicit FakeSource (const juce::String& name) { setName (name); }

    ModulationConnection* createConnection (ModulationTarget* target, int index) override
    {
        return refuse ? nullptr : new ModulationConnection (this, target, index);
    }

    void saveMembers (juce::XmlElement* e, int) override { e->setAttribute ("name", getName()); }
    void restoreMembers (juce::XmlElement* e, int, VeskHistory*) override { setName (e->getStringAttribute ("name")); }
    void prepare (int, double) override {}
    void onTrashed (bool, VeskHistory*) override {}

    bool refuse = false;
};

class FakeList : public OwnedList<ModulationConnection>, public ModulationList
{
public:
    bool canConnect (ModulationSource*, ModulationTarget*) override { return permit; }
    void removeConnection (ModulationConnection* c) override { removeItem (c); }

    bool permit = true;
};

class FakeGroup : public ModulationSourceGroup
{
public:
    explicit FakeGroup (juce::String groupName) : name (groupName) {}

    juce::String getName() const override { return name; }
    juce::String getIconName() const override { return {}; }
    int getNumSources() const override { return sources.size(); }
    ModulationSource* getSource (int i) const override { return sources[i]; }

    // Item ids follow the target's rule for group position k.
    void fillMenu (juce::PopupMenu& menu, int, ModulationTarget*, int) override
    {
        for (int i = 0; i < sources.size(); ++i)
            menu.addItem (100 * (position + 1) + i, sources[i]->getName());
    }

    ModulationSource* createSourceFromXml (juce::XmlElement* element, VeskHistory*) override
    {
        auto* made = sources.add (new FakeSource ({}));
        made->restoreMembers (element, 1, nullptr);
        return made;
    }

    juce::String name;
    int position = 0;
    juce::OwnedArray<FakeSource> sources;
};

// A modulation context with a list and groups, handed to targets through setFrom.
struct Context : public ModulationInfo
{
    Context()
    {
        modulationList = &list;
        groups.add (&group);
    }

    void addFactory (ModulationSourceFactory* f) { factories.add (f); }
    void addGroup (ModulationSourceGroup* g) { groups.add (g); }

    FakeGroup group { "lfos" };
    FakeList list;
};
} // namespace vesk::test
