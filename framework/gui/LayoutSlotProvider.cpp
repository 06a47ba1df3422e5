/*
 * Lays overlay components over named placeholder slots and shows one modal component at a time on
 * a dimming backdrop, with the shared state kept in a LayoutStore. A provider listens to its
 * laid-out component and to each slot placeholder, and every move or resize reaches updateLayout,
 * which copies placeholder bounds to the store's overlays and keeps the backdrop over the modal
 * slot. showModal and showModalInSlot record the modal component, owner, insets and slot name in
 * the store, then fade the backdrop in or out through the desktop's animator. The backdrop watches
 * the modal component so that its deletion hides the backdrop at once.
 */
#include "framework/gui/LayoutSlotProvider.h"

#include "framework/gui/FrubelLook.h"
#include "framework/gui/OverLayComponent.h"

namespace vesk
{

namespace
{
    constexpr int fadeMilliseconds = 10;
    // The backdrop dims what lies beneath by painting translucently, not by its own alpha,
    // which would also let the views beneath show through the modal component it holds.
    constexpr float shownAlpha = 1.0f;
    // Alpha of the colour the backdrop fills itself with.
    constexpr float dimmingAlpha = 0.8f;

    juce::ComponentAnimator& animator()
    {
        // The desktop's animator is shared by every component, so its change messages also come
        // from animations that are not the backdrop's.
        return juce::Desktop::getInstance().getAnimator();
    }
} // namespace

//==============================================================================
LayoutSlotProvider::ModalBackdrop::ModalBackdrop (LayoutSlotProvider* owner)
    : provider (owner)
{
    // Catches clicks on itself and its children, so views beneath the dimmed area get none while a
    // modal is shown.
    setInterceptsMouseClicks (true, true);
}

LayoutSlotProvider::ModalBackdrop::~ModalBackdrop()
{
    // Unhooks from the shared animator and from the watched modal so that neither calls back into
    // a deleted backdrop.
    animator().removeChangeListener (this);
    watch (nullptr);
}

void LayoutSlotProvider::ModalBackdrop::paint (juce::Graphics& g)
{
    g.fillAll (colourBaseDark.withAlpha (dimmingAlpha));
}

void LayoutSlotProvider::ModalBackdrop::resized()
{
    // Lays out only the first child, the modal component added by showModalComponent.
    if (getNumChildComponents() == 0)
        return;

    auto* child = getChildComponent (0);
    const auto insets = provider != nullptr && provider->getLayoutStore() != nullptr
                            ? provider->getLayoutStore()->getModalInsets()
                            : juce::BorderSize<int>();

    // Non-zero insets stretch the modal to the backdrop minus the insets; otherwise a modal that
    // already has a size keeps it and is centred, and one without a size fills the backdrop.
    if (insets.getTop() + insets.getLeft() + insets.getBottom() + insets.getRight() != 0)
        child->setBounds (insets.subtractedFrom (getLocalBounds()));
    else if (child->getWidth() > 0 && child->getHeight() > 0)
        child->centreWithSize (child->getWidth(), child->getHeight());
    else
        child->setBounds (getLocalBounds());
}

void LayoutSlotProvider::ModalBackdrop::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The animator reports every change, so the end of a fade-out is recognised by the alpha
    // reaching 0 rather than by the message itself.
    if (getAlpha() == 0.0f)
    {
        setVisible (false);
        animator().removeChangeListener (this);
    }
}

void LayoutSlotProvider::ModalBackdrop::componentBeingDeleted (juce::Component& c)
{
    if (&c != watched.getComponent())
        return;

    watch (nullptr);

    // Deleted by someone other than the store while shown: leave at once, without a fade.
    if (auto* store = provider != nullptr ? provider->getLayoutStore() : nullptr)
    {
        // Only hides when the dying component is still the store's modal; one already replaced or
        // closed needs nothing.
        if (store->getModalComponent() == &c)
        {
            setVisible (false);
            // Stops listening to the animator if the alpha is already 0; otherwise a later message
            // does it.
            changeListenerCallback (nullptr);
        }
    }
}

void LayoutSlotProvider::ModalBackdrop::watch (juce::Component* modal)
{
    // Watching the same component again is a no-op, so a listener is never added twice.
    if (watched.getComponent() == modal)
        return;

    if (auto* previous = watched.getComponent())
        previous->removeComponentListener (this);

    watched = modal;

    if (modal != nullptr)
        modal->addComponentListener (this);
}

//==============================================================================
LayoutSlotProvider::LayoutSlotProvider (LayoutStore* layoutStore, juce::Component* laidOutComponent)
    : component (laidOutComponent), store (layoutStore)
{
    if (laidOutComponent != nullptr)
    {
        startListeningTo (*laidOutComponent);
        // Added hidden; the backdrop shows only while a modal is up.
        laidOutComponent->addChildComponent (backdrop);
    }
}

LayoutSlotProvider::~LayoutSlotProvider()
{
    if (auto* s = getLayoutStore())
        s->removeProviderListeners (this);

    // Detaches from every component still alive, since a listener outliving the provider would be
    // called after deletion.
    for (auto& c : listenedTo)
        if (auto* listened = c.getComponent())
            listened->removeComponentListener (this);

    // Nulls the weak references other objects hold to this provider.
    masterReference.clear();
}

LayoutSlotProvider* LayoutSlotProvider::findFor (juce::Component* c)
{
    // Walks up the parent chain and returns the first component that is itself a provider, or
    // nullptr.
    for (; c != nullptr; c = c->getParentComponent())
        if (auto* provider = dynamic_cast<LayoutSlotProvider*> (c))
            return provider;

    return nullptr;
}

juce::Component* LayoutSlotProvider::getComponent() const
{
    return component.getComponent();
}

LayoutStore* LayoutSlotProvider::getLayoutStore() const
{
    return store.get();
}

void LayoutSlotProvider::startListeningTo (juce::Component& c)
{
    c.addComponentListener (this);

    // Drops entries whose components have been deleted before adding, so the list does not fill
    // with dead references.
    listenedTo.removeIf ([] (auto& p) { return p == nullptr; });
    if (! listenedTo.contains (&c))
        listenedTo.add (&c);
}

void LayoutSlotProvider::stopListeningTo (juce::Component& c)
{
    c.removeComponentListener (this);
    listenedTo.removeIf ([&c] (auto& p) { return p == nullptr || p.getComponent() == &c; });
}

//==============================================================================
void LayoutSlotProvider::addSlot (juce::Component* placeholder, const juce::String& slotName)
{
    if (placeholder == nullptr)
        return;

    startListeningTo (*placeholder);
    // slotNames keeps each name once; a second addSlot under the same name replaces the
    // placeholder in slots.
    slotNames.addIfNotAlreadyThere (slotName);
    slots.set (slotName, placeholder);
    // Lays out the slot's overlay at once instead of waiting for the placeholder to move.
    componentMovedOrResized (*placeholder, true, true);
}

bool LayoutSlotProvider::hasSlot (const juce::String& slotName) const
{
    // A slot whose placeholder has been deleted counts as absent.
    return slots.contains (slotName) && slots[slotName] != nullptr;
}

void LayoutSlotProvider::placeOverlay (OverLayComponent* overlay, const juce::String& slotName)
{
    if (overlay == nullptr || ! hasSlot (slotName))
        return;

    auto* placeholder = slots[slotName].get();

    overlay->setProvider (this);

    // The overlay becomes a hidden sibling of the placeholder, so placeholder bounds are valid for
    // it without conversion.
    if (auto* parent = placeholder->getParentComponent())
        parent->addChildComponent (overlay);

    overlay->setBounds (placeholder->getBounds());
}

void LayoutSlotProvider::placeAllOverlays()
{
    if (auto* s = getLayoutStore())
        s->placeOverlays (this);
}

const void* LayoutSlotProvider::getModalOwner() const
{
    auto* s = getLayoutStore();
    return s != nullptr ? s->getModalOwner() : nullptr;
}

//==============================================================================
void LayoutSlotProvider::showModal (juce::Component* c, const void* owner, juce::Rectangle<int> area,
                                    juce::BorderSize<int> insets)
{
    auto* s = getLayoutStore();
    if (s == nullptr)
        return;

    // Cleared on every call; showModalInSlot sets it again afterwards.
    s->modalSlotName = {};

    // A call from the current owner while a modal is shown closes it whatever c is, so the same
    // owner calling twice toggles; another owner closes only by passing null and otherwise
    // replaces the modal.
    const bool closes = owner == s->modalOwner ? (s->getModalComponent() != nullptr || c == nullptr)
                                               : c == nullptr;

    s->modalOwner = nullptr;
    s->modalInsets = insets;

    if (closes)
    {
        // A component handed in with a closing call is not taken and stays the caller's.
        backdrop.watch (nullptr);
        s->setModalComponent (nullptr);

        animator().addChangeListener (&backdrop);
        // Fades to 0; changeListenerCallback then hides the backdrop and stops listening.
        animator().animateComponent (&backdrop, backdrop.getBounds(), 0.0f, fadeMilliseconds, false, 0.0, 0.0);
        return;
    }

    // A different component means the old one is no longer watched; showModalComponent watches the
    // new one.
    if (s->getModalComponent() != c)
        backdrop.watch (nullptr);

    s->setModalComponent (c);
    s->modalOwner = owner;
    showModalComponent (c, area);
}

void LayoutSlotProvider::showModalInSlot (juce::Component* c, const void* owner, const juce::String& slotName,
                                          juce::BorderSize<int> insets)
{
    if (! hasSlot (slotName))
        return;

    // Must come before setting the slot name, because showModal clears it.
    showModal (c, owner, slots[slotName]->getBounds(), insets);

    if (auto* s = getLayoutStore())
        s->modalSlotName = slotName;
}

void LayoutSlotProvider::showModalComponent (juce::Component* c, juce::Rectangle<int> area)
{
    if (c == nullptr)
        return;

    backdrop.watch (c);

    // An empty area keeps the backdrop's current bounds, which componentMovedOrResized makes cover
    // the laid-out component.
    if (area.getWidth() >= 1 && area.getHeight() >= 1)
        backdrop.setBounds (area);

    backdrop.addAndMakeVisible (c);
    // Called directly since the backdrop's bounds may not have changed, which would leave the new
    // child unplaced.
    backdrop.resized();

    // A fade-out still under way must not hide the backdrop while it fades in again.
    animator().removeChangeListener (&backdrop);
    // Starts from transparent so each show fades in over 10 ms.
    backdrop.setAlpha (0.0f);
    backdrop.toFront (true);
    animator().animateComponent (&backdrop, backdrop.getBounds(), shownAlpha, fadeMilliseconds, false, 0.0, 0.0);
}

//==============================================================================
void LayoutSlotProvider::componentMovedOrResized (juce::Component& c, bool, bool)
{
    if (&c == component.getComponent())
    {
        // The backdrop follows the laid-out component's size, and all overlays are refreshed.
        backdrop.setBounds (0, 0, c.getWidth(), c.getHeight());
        updateLayout (nullptr);
    }
    else
    {
        // Any other component is a placeholder, so only its own slot's overlay is updated.
        updateLayout (&c);
    }
}

void LayoutSlotProvider::updateLayout (juce::Component* changed)
{
    auto* s = getLayoutStore();
    if (s == nullptr)
        return;

    s->addProviderListeners (this);

    // Moving an overlay reaches this provider again as a listener: work on a copy of the slots.
    juce::Array<std::pair<juce::String, juce::Component::SafePointer<juce::Component>>> entries;
    for (juce::HashMap<juce::String, juce::WeakReference<juce::Component>>::Iterator i (slots); i.next();)
        if (auto* placeholder = i.getValue().get())
            entries.add ({ i.getKey(), placeholder });

    for (auto& [slotName, placeholder] : entries)
    {
        if (placeholder == nullptr)
            continue;

        // A null change updates all overlays; otherwise only the overlay of the placeholder that
        // changed.
        if (changed == nullptr || changed == placeholder.getComponent())
        {
            if (auto* overlay = s->getOverlay (slotName))
            {
                overlay->setBounds (placeholder->getBounds());
                overlay->toFront (true);
                overlay->setVisible (true);
            }
        }

        // Checked for every slot on every pass, so the backdrop keeps tracking the modal slot's
        // placeholder.
        if (slotName == s->getModalSlotName())
            backdrop.setBounds (placeholder->getBounds());
    }
}

} // namespace vesk
