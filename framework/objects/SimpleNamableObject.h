#pragma once

#include "framework/objects/NamableObject.h"

namespace vesk
{
// The stored name of an object, with a lock flag that only governs editing in a label.
class SimpleNamableObject : public virtual NamableObject
{
public:
    SimpleNamableObject() = default;
    ~SimpleNamableObject() override = default;

    // Stores the name; calls nameChanged() when it differs (case-sensitive) or when forced.
    virtual void setName (const juce::String& newName, bool force);
    void setName (const juce::String& newName) override;
    juce::String getName() const override;

    // Stores the flag and always sends a change message.
    virtual void setNameLocked (bool shouldBeLocked);
    bool isNameLocked() const override;

    virtual void nameChanged();

private:
    bool nameLocked = false;
    juce::String name;
};
} // namespace vesk
