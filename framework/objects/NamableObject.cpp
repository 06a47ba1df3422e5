/*
 * Turns a finished label edit into the object's new name; a null label is ignored.
 */
#include "framework/objects/NamableObject.h"

namespace vesk
{
NamableObject::~NamableObject() = default;

void NamableObject::labelTextChanged (juce::Label* label)
{
    if (label != nullptr)
        setName (label->getText (false));
}
} // namespace vesk
