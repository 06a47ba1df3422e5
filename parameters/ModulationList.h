#pragma once

#include "framework/objects/List.h"

namespace vesk
{
class ModulationConnection;
class ModulationSource;
class ModulationTarget;

// All connections of a modulation context, in list order, with the permission test for new ones
// and the selection of one target's connections. Concrete lists supply storage and the rule.
class ModulationList : public virtual List
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void modulationListChanged (ModulationList* list) = 0;
    };

    static const juce::String ClassName;

    explicit ModulationList (VeskHistory* history = nullptr);
    ~ModulationList() override;

    // Whether source may act on target.
    virtual bool canConnect (ModulationSource* source, ModulationTarget* target) = 0;

    // Takes the connection out of the list's own records.
    virtual void removeConnection (ModulationConnection* connection) = 0;

    int getNumConnections() const { return size(); }
    ModulationConnection* getConnection (int index) const;

    // Selects the connections whose target is target (from the last connection to the first)
    // and sends a change message.
    void selectConnectionsOfTarget (ModulationTarget* target);
    const juce::Array<ModulationConnection*>& getSelectedConnections() const { return selectedConnections; }

    void addListener (Listener* listener) { listeners.addIfNotAlreadyThere (listener); }
    void removeListener (Listener* listener) { listeners.removeAllInstancesOf (listener); }

    // Tells every listener, last first, then sends a change message.
    void sendListChanged();

private:
    juce::Array<ModulationConnection*> selectedConnections;
    juce::Array<Listener*> listeners;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ModulationList)
};

// A named group of existing sources that a context offers in its targets' menus.
class ModulationSourceGroup
{
public:
    virtual ~ModulationSourceGroup() = default;

    virtual juce::String getName() const = 0;
    virtual juce::String getIconName() const = 0;
    virtual int getNumSources() const = 0;
    virtual ModulationSource* getSource (int index) const = 0;

    // Adds one item per source; source i of group k has the id 100 * (k + 1) + i. groupNumber
    // is k when the menu lists several groups and 1 when this is the only one.
    virtual void fillMenu (juce::PopupMenu& menu, int groupNumber, ModulationTarget* target, int index) = 0;

    // A new source made from a saved element, or null.
    virtual ModulationSource* createSourceFromXml (juce::XmlElement* element, VeskHistory* history) = 0;
};

// Makes new sources by kind.
class ModulationSourceFactory
{
public:
    virtual ~ModulationSourceFactory() = default;

    virtual int getNumKinds() const = 0;
    virtual juce::String getKindName (int kind) const = 0;
    virtual std::unique_ptr<juce::Drawable> createKindIcon (int kind) const = 0;

    // A new source of the kind for target, or null.
    virtual ModulationSource* createSource (int kind, ModulationTarget* target, juce::Component* component) = 0;
};
} // namespace vesk
