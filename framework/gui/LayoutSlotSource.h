#pragma once

#include "framework/objects/NamedObject.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vesk
{

class LayoutSlotProvider;
class OverLayComponent;

// A model object that can show a panel of its own over a named layout slot of the editor. The
// overlay is made on first use and belongs to the source.
class LayoutSlotSource : public virtual NamedObject
{
public:
    ~LayoutSlotSource() override;

    // A new component for the overlay, which takes ownership of it; null for none.
    virtual juce::Component* createSlotComponent() = 0;
    // The first name is the slot the source is shown in.
    virtual juce::StringArray getSlotNames() const = 0;

    // Shows or hides the overlay, using the provider found above the given component.
    void toggleSlot (juce::Component* from);
    void showSlot();
    void hideSlot();

    LayoutSlotProvider* getProvider() const;
    OverLayComponent* getOverlay() const;

private:
    juce::String getSlotName() const;

    juce::WeakReference<LayoutSlotProvider> provider;
    juce::Component::SafePointer<OverLayComponent> overlay;

    JUCE_DECLARE_WEAK_REFERENCEABLE (LayoutSlotSource)
};

} // namespace vesk
