/*
 * Keeps a label in step with a namable object. It refreshes its text and editability on the
 * object's own change messages, passes finished edits to the object through a helper while the
 * object lives, and opens its editor once, when it is shown after the object asked for an edit.
 */
#include "framework/objects/NamableObjectLabel.h"

namespace vesk
{
namespace
{
// Every NamableObject is a ChangeBroadcaster through NamedObject, so this upcast yields the
// object's one broadcaster.
juce::ChangeBroadcaster* broadcasterOf (NamableObject* object)
{
    return static_cast<juce::ChangeBroadcaster*> (object);
}
} // namespace

NamableObjectLabel::NamableObjectLabel (NamableObject* o, juce::ChangeBroadcaster* b)
    : juce::Label ("name", o != nullptr ? o->getName() : juce::String()),
      broadcaster (b),
      object (o)
{
    jassert (o != nullptr);

    if (o == nullptr)
        return;

    if (broadcaster != nullptr)
        broadcaster->addChangeListener (this);
    else
        broadcasterOf (o)->addChangeListener (this);

    addListener (&editForwarder);
    // A direct call with the object's own broadcaster, so text and editability are set before any
    // change message arrives.
    changeListenerCallback (broadcasterOf (o));
}

NamableObjectLabel::~NamableObjectLabel()
{
    if (broadcaster != nullptr)
        broadcaster->removeChangeListener (this);
    else if (auto* o = object.get())
        broadcasterOf (o)->removeChangeListener (this);
}

void NamableObjectLabel::EditForwarder::labelTextChanged (juce::Label* l)
{
    if (auto* o = label.object.get())
        o->labelTextChanged (l);
}

void NamableObjectLabel::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    auto* o = object.get();
    if (o == nullptr || source != broadcasterOf (o))
        return;

    setEditable (false, ! o->isNameLocked(), false);

    const auto name = o->getName();
    if (getText() != name)
        setText (name, juce::dontSendNotification);
}

void NamableObjectLabel::visibilityChanged()
{
    juce::Label::visibilityChanged();

    auto* o = object.get();
    if (o == nullptr || ! o->isNameEditRequested())
        return;

    grabKeyboardFocus();
    showEditor();
    // Cleared after opening, so later visibility changes do not open the editor again.
    o->clearNameEditRequest();
}
} // namespace vesk
