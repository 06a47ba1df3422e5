#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vesk
{
class ModulationConnection;
class ModulationConnectionSource;

// Stacks one editor per modulation connection of a connection source, the first connection's on
// top, and sets its own height to fit them. The editors are made again only when the source's
// connections change.
class ContextModulationConnectionsListGUI : public juce::ChangeListener, public juce::Component
{
public:
    explicit ContextModulationConnectionsListGUI (ModulationConnectionSource* source);
    ~ContextModulationConnectionsListGUI() override;

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void resized() override;

    int getNumEditors() const noexcept { return editors.size(); }
    juce::Component* getEditor (int index) const noexcept { return editors[index]; }

private:
    // Each editor takes at least this height, so an empty editor still shows as a gap.
    static int slotHeight (const juce::Component& editor);

    juce::WeakReference<ModulationConnectionSource> source;
    juce::OwnedArray<juce::Component> editors;
    juce::Array<ModulationConnection*> shownConnections;

    JUCE_DECLARE_NON_COPYABLE (ContextModulationConnectionsListGUI)
};
} // namespace vesk
