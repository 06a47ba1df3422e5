#pragma once

#include "parameters/AudioItem.h"
#include "parameters/SimpleParameter.h"

namespace vesk
{
class ModulationSource;
class ModulationTarget;

// One source acting on one target with an amount: an audio item in the context's ModulationList.
// While a connection is in a list other than a trash it is among its target's and its source's
// connections. The owner's processing reads its source, amount and signal.
class ModulationConnection : public virtual AudioItem
{
public:
    static const juce::String ClassName;

    ModulationConnection (ModulationSource* source, ModulationTarget* target, int index);
    ~ModulationConnection() override;

    ModulationSource* getSource() const;
    ModulationTarget* getTarget() const;
    int getIndex() const { return index; }

    // The amount; a value of 0 makes the connection inactive.
    SimpleParameter& getAmount() { return amount; }
    const SimpleParameter& getAmount() const { return amount; }

    // The source's values for the current block, as the owner's processing reads them; null
    // while the source has none.
    const double* getSignal() const;

    // Tells the source, the target and the connection's own listeners when the flag changes.
    void setHighlighted (bool shouldBeHighlighted);

    void setConnectionFlag (bool value);
    bool getConnectionFlag() const { return connectionFlag; }
    bool getSourceFlag() const { return sourceFlag; }

    // Re-evaluates the connection after a flag change and tells whoever follows it.
    void refresh (bool value);

    // In a list that is not a trash, with a non-zero amount, its own active flag set, with a
    // living and active source and a living target.
    bool isActive() const;

    // A new element describing the connection, owned by the caller: "sourceid", "index" and
    // "amount".
    virtual juce::XmlElement* createXml (int mode);
    virtual void restoreFromXml (juce::XmlElement* element, int mode, VeskHistory* history);

    // An editor of the connection, owned by the caller; none by default.
    virtual juce::Component* createEditor();

    // Hooks run by refresh.
    virtual void connectionFlagChanged (bool value);
    virtual void activated();

    // List movements keep the target's connections in step with the list.
    void movedToList (List* list) override;
    void aboutToBeTrashed (VeskHistory* history) override;

    void prepare (int blockSize, double sampleRate) override;
    void onTrashed (bool undoable, VeskHistory* history) override;

    juce::String getClassTag() const override;
    void saveMembers (juce::XmlElement* element, int mode) override;
    void restoreMembers (juce::XmlElement* element, int mode, VeskHistory* history) override;

private:
    // Takes the connection out of its target's and its source's records.
    void detachFromEnds();

    int index;
    bool sourceFlag = false;
    SimpleParameter amount { "amount", -1.0, 1.0, 1.0 };
    bool connectionFlag = false;
    juce::WeakReference<ModulationTarget> target;
    juce::WeakReference<ModulationSource> source;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ModulationConnection)
    JUCE_DECLARE_NON_COPYABLE (ModulationConnection)
};
} // namespace vesk
