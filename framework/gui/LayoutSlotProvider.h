#pragma once

#include "framework/gui/LayoutStore.h"

namespace vesk
{

class OverLayComponent;

// The editor's side of the layout slots: knows this editor's slots as placeholder components,
// lays overlays over them, follows their moves and owns the dimmed backdrop of the modal
// component.
class LayoutSlotProvider : public juce::ComponentListener
{
public:
    // The slot of an editor's content area, between its tool bar and its help line.
    static constexpr const char* contentSlot = "product";

    // The backdrop the modal component stands on. While visible it swallows every click in its
    // bounds that does not land on the modal component.
    class ModalBackdrop : public juce::Component,
                          public juce::ChangeListener,
                          public juce::ComponentListener
    {
    public:
        explicit ModalBackdrop (LayoutSlotProvider* provider);
        ~ModalBackdrop() override;

        void paint (juce::Graphics&) override;
        void resized() override;
        // Hides the backdrop once a fade-out has brought it to alpha 0.
        void changeListenerCallback (juce::ChangeBroadcaster*) override;
        void componentBeingDeleted (juce::Component&) override;

        // Follows the given modal component (null: none).
        void watch (juce::Component* modal);

    private:
        juce::WeakReference<LayoutSlotProvider> provider;
        juce::Component::SafePointer<juce::Component> watched;

        JUCE_DECLARE_NON_COPYABLE (ModalBackdrop)
    };

    // The laid-out component must already be constructed: an editor that is its own provider
    // lists its juce::Component base before this one.
    LayoutSlotProvider (LayoutStore* store, juce::Component* laidOutComponent);
    ~LayoutSlotProvider() override;

    // The nearest provider among the component and its parents.
    static LayoutSlotProvider* findFor (juce::Component* component);

    juce::Component* getComponent() const;
    LayoutStore* getLayoutStore() const;
    ModalBackdrop& getBackdrop() { return backdrop; }

    void addSlot (juce::Component* placeholder, const juce::String& slotName);
    bool hasSlot (const juce::String& slotName) const;
    const juce::StringArray& getSlotNames() const { return slotNames; }

    // Lays the overlay over the slot's placeholder, as a (not necessarily visible) child of the
    // placeholder's parent.
    void placeOverlay (OverLayComponent* overlay, const juce::String& slotName);
    void placeAllOverlays();

    // Shows the component modally (the provider's store takes it), or closes the modal
    // component: a null component closes whatever is shown; the owner that opened it closes it
    // with any call. An area of at least 1 x 1 sets the backdrop's bounds; insets whose four
    // values add up to something other than 0 place the component inside the backdrop.
    void showModal (juce::Component* component, const void* owner, juce::Rectangle<int> area,
                    juce::BorderSize<int> insets);
    // The same over a named slot; nothing at all when the slot is unknown or its placeholder gone.
    void showModalInSlot (juce::Component* component, const void* owner, const juce::String& slotName,
                          juce::BorderSize<int> insets);
    const void* getModalOwner() const;
    void showModalComponent (juce::Component* component, juce::Rectangle<int> area);

    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;

    // Registers this provider as listener of a component, and forgets it again; the provider
    // leaves every component it still listens to when it goes.
    void startListeningTo (juce::Component& component);
    void stopListeningTo (juce::Component& component);

private:
    // Re-lays the slots after a change of one component, or of all with null.
    void updateLayout (juce::Component* changed);

    juce::Component::SafePointer<juce::Component> component;
    juce::StringArray slotNames;
    juce::HashMap<juce::String, juce::WeakReference<juce::Component>> slots { 101 };
    juce::WeakReference<LayoutStore> store;
    juce::Array<juce::Component::SafePointer<juce::Component>> listenedTo;

    JUCE_DECLARE_WEAK_REFERENCEABLE (LayoutSlotProvider)

    ModalBackdrop backdrop { this };

    JUCE_DECLARE_NON_COPYABLE (LayoutSlotProvider)
};

} // namespace vesk
