#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "framework/objects/NamableObject.h"

namespace vesk
{
// A label that shows an object's name and edits it in place on double click (unless the name
// is locked). It follows name changes and opens its editor once when the object asks for it.
// It stops reacting when the object is deleted.
class NamableObjectLabel : public juce::Label, public juce::ChangeListener
{
public:
    // object must not be null; broadcaster may be (the object's own is listened to then).
    NamableObjectLabel (NamableObject* object, juce::ChangeBroadcaster* broadcaster = nullptr);
    ~NamableObjectLabel() override;

    void visibilityChanged() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

private:
    // Hands finished edits to the object while it exists (an object deleted before its label
    // must not be called).
    struct EditForwarder : juce::Label::Listener
    {
        explicit EditForwarder (NamableObjectLabel& l) : label (l) {}
        void labelTextChanged (juce::Label* l) override;
        NamableObjectLabel& label;
    };

    juce::ChangeBroadcaster* broadcaster;
    juce::WeakReference<NamableObject> object;
    EditForwarder editForwarder { *this };

    JUCE_DECLARE_NON_COPYABLE (NamableObjectLabel)
};
} // namespace vesk
