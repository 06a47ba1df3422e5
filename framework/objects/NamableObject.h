#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "framework/objects/NamedObject.h"

namespace vesk
{
// A named object whose name can be edited: a label edit that finishes sets the name. A view may
// ask for an edit to be opened (see NamableObjectLabel), which the label honours once.
class NamableObject : public juce::Label::Listener, public virtual NamedObject
{
public:
    ~NamableObject() override;

    void labelTextChanged (juce::Label* label) override;

    virtual void setName (const juce::String& newName) = 0;
    virtual bool isNameLocked() const { return false; }

    void requestNameEdit() { nameEditRequested = true; }
    bool isNameEditRequested() const { return nameEditRequested; }
    void clearNameEditRequest() { nameEditRequested = false; }

private:
    bool nameEditRequested = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (NamableObject)
};
} // namespace vesk
