/*
 * Keeps the overlays of the layout slots and the owned modal component of a store, and replays
 * them onto any provider. placeOverlays lays every living overlay into the slots the provider has
 * and shows the modal component again. addProviderListeners and removeProviderListeners hook the
 * provider onto the overlays and its backdrop onto the modal component. Overlays are weak
 * references, so deleted ones are skipped. Replacing the modal component defers deletion of the
 * old one to the next message.
 */
#include "framework/gui/LayoutStore.h"

#include "framework/gui/LayoutSlotProvider.h"
#include "framework/gui/OverLayComponent.h"

namespace vesk
{

namespace
{
    // Deletes a released component on the next message unless someone else deleted it first.
    // When the message is dropped at shutdown the component is deleted all the same.
    struct DeferredDeletion
    {
        explicit DeferredDeletion (juce::Component* c) : component (c) {}
        // Deletes through the safe pointer, so a component someone else already deleted reads null
        // and nothing is deleted twice.
        ~DeferredDeletion() { delete component.getComponent(); }

        juce::Component::SafePointer<juce::Component> component;
    };

    void deleteSoon (juce::Component* component)
    {
        if (component == nullptr)
            return;

        // The component leaves its parent at once, so it vanishes from the screen even though
        // deletion waits.
        if (auto* parent = component->getParentComponent())
            parent->removeChildComponent (component);

        // The lambda holds the only other copy of the shared pointer. When the message runs, or is
        // dropped at shutdown, the lambda is destroyed, the last copy goes and ~DeferredDeletion
        // deletes the component.
        auto deletion = std::make_shared<DeferredDeletion> (component);
        juce::MessageManager::callAsync ([deletion] {});
    }

    using OverlayMap = juce::HashMap<juce::String, juce::WeakReference<juce::Component>>;

    // Calls visit (slotName, overlay) for every registered overlay that still exists.
    template <typename Visitor>
    void forEachLivingOverlay (const OverlayMap& overlays, Visitor&& visit)
    {
        for (OverlayMap::Iterator i (overlays); i.next();)
            if (auto* overlay = i.getValue().get())
                visit (i.getKey(), *overlay);
    }
} // namespace

LayoutStore::LayoutStore() = default;

LayoutStore::~LayoutStore()
{
    // Weak references to the store are cleared before the modal component is deleted, so anything
    // reached from that deletion sees the store as already gone.
    masterReference.clear();
    delete modalComponent.getComponent();
}

void LayoutStore::setModalComponent (juce::Component* component)
{
    auto* previous = modalComponent.getComponent();

    // Without this check, handing in the held component again would schedule it for deletion while
    // it is still held.
    if (component == previous)
        return;

    modalComponent = component;
    deleteSoon (previous);
}

juce::Component* LayoutStore::getModalComponent() const
{
    return modalComponent.getComponent();
}

void LayoutStore::setOverlay (const juce::String& slotName, juce::Component* overlay)
{
    overlays.set (slotName, overlay);
}

OverLayComponent* LayoutStore::getOverlay (const juce::String& slotName) const
{
    if (! overlays.contains (slotName))
        return nullptr;

    // dynamic_cast returns null for a registered component that is no OverLayComponent, the same
    // as for a missing or deleted one.
    return dynamic_cast<OverLayComponent*> (overlays[slotName].get());
}

void LayoutStore::placeOverlays (LayoutSlotProvider* provider)
{
    if (provider == nullptr)
        return;

    // Placing an overlay re-lays the provider's slots, which reads the map: collect first.
    juce::Array<std::pair<juce::String, juce::Component::SafePointer<OverLayComponent>>> toPlace;

    forEachLivingOverlay (overlays, [&toPlace] (const juce::String& slotName, juce::Component& c) {
        if (auto* overlay = dynamic_cast<OverLayComponent*> (&c))
            toPlace.add ({ slotName, overlay });
    });

    // The safe pointer is checked again because placing an earlier overlay may have deleted a
    // later one; slots the provider lacks are skipped.
    for (auto& [slotName, overlay] : toPlace)
        if (overlay != nullptr && provider->hasSlot (slotName))
            provider->placeOverlay (overlay, slotName);

    if (auto* modal = getModalComponent())
        provider->showModalComponent (modal, {});
}

void LayoutStore::addProviderListeners (LayoutSlotProvider* provider)
{
    if (provider == nullptr)
        return;

    forEachLivingOverlay (overlays, [provider] (const juce::String&, juce::Component& overlay) {
        provider->startListeningTo (overlay);
    });

    if (auto* modal = getModalComponent())
        provider->getBackdrop().watch (modal);
}

void LayoutStore::removeProviderListeners (LayoutSlotProvider* provider)
{
    if (provider == nullptr)
        return;

    forEachLivingOverlay (overlays, [provider] (const juce::String&, juce::Component& overlay) {
        provider->stopListeningTo (overlay);
    });

    // Only the backdrop's watch is cleared; the modal component itself stays held by the store.
    provider->getBackdrop().watch (nullptr);
}

} // namespace vesk
