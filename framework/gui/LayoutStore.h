#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vesk
{

class LayoutSlotProvider;
class OverLayComponent;

// Remembers, for one processor frame, which overlay occupies which layout slot and which
// component is shown modally, by whom and where. It outlives editor windows: a new editor
// places the overlays and the modal component again.
class LayoutStore
{
public:
    LayoutStore();
    virtual ~LayoutStore();

    // Takes ownership of the component (null to hold none). The component already held changes
    // nothing; a different previous one is taken out of its parent at once and deleted on the
    // next message, so that a component may close itself from one of its own callbacks.
    void setModalComponent (juce::Component* component);
    // The held component; null when none, also after someone else deleted it.
    juce::Component* getModalComponent() const;

    // Registers (or replaces) the overlay of a slot. The store does not own overlays.
    void setOverlay (const juce::String& slotName, juce::Component* overlay);
    // The overlay registered for the slot; null when none, deleted, or not an OverLayComponent.
    OverLayComponent* getOverlay (const juce::String& slotName) const;

    // Places every living overlay whose slot the provider has, then shows the modal component
    // again on the provider's backdrop.
    void placeOverlays (LayoutSlotProvider* provider);
    void addProviderListeners (LayoutSlotProvider* provider);
    void removeProviderListeners (LayoutSlotProvider* provider);

    const void* getModalOwner() const { return modalOwner; }
    const juce::String& getModalSlotName() const { return modalSlotName; }
    const juce::BorderSize<int>& getModalInsets() const { return modalInsets; }

private:
    friend class LayoutSlotProvider;

    const void* modalOwner = nullptr;
    juce::String modalSlotName;
    juce::BorderSize<int> modalInsets;
    // Owned; the safe pointer forgets a component that someone else deleted.
    juce::Component::SafePointer<juce::Component> modalComponent;
    juce::HashMap<juce::String, juce::WeakReference<juce::Component>> overlays { 101 };

    JUCE_DECLARE_WEAK_REFERENCEABLE (LayoutStore)
    JUCE_DECLARE_NON_COPYABLE (LayoutStore)
};

} // namespace vesk
