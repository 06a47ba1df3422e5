/*
 * Lets a model object show a panel of its own over a layout slot. toggleSlot finds the provider
 * above a component, builds the overlay from createSlotComponent on first use, and then shows or
 * hides it. Showing it hides any overlay the store already holds for that slot, registers this one
 * with the store and provider, and places it. Hiding it only makes it invisible and stops the
 * provider listening to it.
 */
#include "framework/gui/LayoutSlotSource.h"

#include "framework/gui/LayoutSlotProvider.h"
#include "framework/gui/OverLayComponent.h"

namespace vesk
{

LayoutSlotSource::~LayoutSlotSource()
{
    // Weak references to this source are cleared first, so the overlay deleted next already reads
    // its source as gone.
    masterReference.clear();
    delete overlay.getComponent();
}

juce::String LayoutSlotSource::getSlotName() const
{
    return getSlotNames()[0];
}

LayoutSlotProvider* LayoutSlotSource::getProvider() const
{
    // toggleSlot sets this reference; once that provider is gone, the overlay's own provider is
    // used.
    if (auto* p = provider.get())
        return p;

    if (auto* o = overlay.getComponent())
        return o->getProvider();

    return nullptr;
}

OverLayComponent* LayoutSlotSource::getOverlay() const
{
    return overlay.getComponent();
}

void LayoutSlotSource::toggleSlot (juce::Component* from)
{
    provider = LayoutSlotProvider::findFor (from);

    auto* p = getProvider();
    if (p == nullptr)
        return;

    if (overlay == nullptr)
    {
        // A null content leaves the overlay unmade, and the next toggle tries again.
        auto* content = createSlotComponent();
        if (content == nullptr)
            return;

        overlay = new OverLayComponent (p, content, this);
    }

    if (overlay->isVisible())
        hideSlot();
    else
        showSlot();
}

void LayoutSlotSource::showSlot()
{
    auto* p = getProvider();
    auto* o = overlay.getComponent();
    if (p == nullptr || o == nullptr)
        return;

    const auto slotName = getSlotName();
    auto* store = p->getLayoutStore();

    // Hides the slot's current overlay first, which may belong to another source, so at most one
    // overlay shows per slot.
    if (store != nullptr)
        if (auto* previous = store->getOverlay (slotName))
            previous->setVisible (false);

    p->startListeningTo (*o);

    if (store != nullptr)
        store->setOverlay (slotName, o);

    p->placeOverlay (o, slotName);
    o->setVisible (true);
}

void LayoutSlotSource::hideSlot()
{
    auto* p = getProvider();
    auto* o = overlay.getComponent();
    if (p == nullptr || o == nullptr)
        return;

    o->setVisible (false);
    p->stopListeningTo (*o);
}

} // namespace vesk
