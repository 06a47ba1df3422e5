#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "framework/objects/XmlAble.h"
#include "parameters/ModulationInfo.h"
#include "parameters/ModulationNode.h"

#include <atomic>

namespace vesk
{
class ModulationSource;
class VeskHistory;

// What a modulation source acts on (every parameter is one): its connections, saved as the child
// "modulations"; the operations that connect sources; the menu entries that offer them; and the
// values the owner's processing combines modulation with.
//
// Without a living modulation list in its context a target makes, restores and offers no
// connection and acts as an unmodulated value.
class ModulationTarget : public ModulationNode,
                         public virtual XmlAble,
                         public ModulationInfo
{
public:
    // Told of value changes of the target when its owner asks to notify.
    class ValueListener
    {
    public:
        virtual ~ValueListener() = default;
        virtual void targetValueChanged (ModulationTarget* target) = 0;
    };

    static const juce::String ClassName;

    ModulationTarget();
    ~ModulationTarget() override;

    // Sets both combine flags: add (true) or multiply (false).
    void setAdditive (bool additive);

    // Stores the flag and passes it to every connection, which re-evaluates itself.
    void setFlagWithConnections (bool value);

    // True only when the modulation list exists and permits the connection.
    virtual bool canBeModulatedBy (ModulationSource* source);

    // With requireAll: whether every source may modulate this target; without: whether one
    // may. An empty array answers requireAll.
    virtual bool canBeModulatedByAll (const juce::Array<ModulationSource*>& sources, bool requireAll);

    juce::String getName() const override;

    // A new connection from source at index, moved into the modulation list (undoably with a
    // history). Null without a list, when the pair is connected at that index already, or when
    // the source makes none (the history's running transaction is then rolled back).
    ModulationConnection* connectSource (ModulationSource* source, int index, VeskHistory* history);
    juce::Array<ModulationConnection*> connectSources (const juce::Array<ModulationSource*>& sources,
                                                       int index, VeskHistory* history);

    // The list's connection from source to this target at index (-1: any index), or null.
    ModulationConnection* findConnection (ModulationSource* source, int index) const;

    // Removes every connection: into the history's trash when a history is given, else deleted.
    void removeAllConnections (VeskHistory* history);

    // Menu entries for connecting sources of the context's groups and new sources of its
    // factories; nothing without a list or without a group.
    void addModulationMenuItems (juce::PopupMenu& menu, int index);
    void handleModulationMenuResult (int result, juce::Component* component, int index);

    // XML: the element tagged lower case of (type name + "modulationtarget").
    juce::String getClassTag() const override;
    void addToXml (juce::XmlElement* parent, int mode) override;
    void saveMembers (juce::XmlElement* element, int mode) override;

    // Restores the connections from the "modulations" child: in mode 0 relinking to existing
    // sources by "sourceid", in other modes making saved sources again through the groups.
    void restoreMembers (juce::XmlElement* element, int mode, VeskHistory* history) override;

    //==============================================================================
    // Read by the owner's processing.
    float getValueCopy() const noexcept { return valueCopy.load (std::memory_order_relaxed); }
    float getModulationScale() const noexcept { return modulationScale; }
    bool addsModulations() const noexcept { return addModulation; }
    bool addsToBase() const noexcept { return addToBase; }

    // The connections the owner's processing applies.
    juce::Array<ModulationConnection*> appliedConnections;

    // Told by the owner when it changes the value with notification.
    juce::Array<ValueListener*> valueListeners;

protected:
    void setValueCopy (float v) noexcept { valueCopy.store (v, std::memory_order_relaxed); }
    void tellValueListeners();

    // Adds the "modulations" child with every connection's element.
    void writeModulations (juce::XmlElement& element, int mode);

    float modulationScale = 1.0f;

private:
    ModulationSource* findSourceForElement (juce::XmlElement& connectionElement, int mode, VeskHistory* history);

    std::atomic<float> valueCopy { 0.0f };
    bool addModulation = true;
    bool addToBase = true;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ModulationTarget)
    JUCE_DECLARE_NON_COPYABLE (ModulationTarget)
};
} // namespace vesk
