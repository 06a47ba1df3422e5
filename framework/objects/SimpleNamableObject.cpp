/*
 * Keeps one object's name and its lock flag; a name change is reported through nameChanged, which
 * subclasses may override, while setting the lock only stores it and notifies listeners.
 */
#include "framework/objects/SimpleNamableObject.h"

namespace vesk
{
void SimpleNamableObject::setName (const juce::String& newName, bool force)
{
    // Compared before the assignment, since afterwards the two would always be equal.
    const bool differs = name != newName;
    name = newName;

    if (differs || force)
        nameChanged();
}

void SimpleNamableObject::setName (const juce::String& newName)
{
    setName (newName, false);
}

juce::String SimpleNamableObject::getName() const
{
    return name;
}

void SimpleNamableObject::setNameLocked (bool shouldBeLocked)
{
    nameLocked = shouldBeLocked;
    sendChangeMessage();
}

bool SimpleNamableObject::isNameLocked() const
{
    return nameLocked;
}

void SimpleNamableObject::nameChanged()
{
    sendChangeMessage();
}
} // namespace vesk
