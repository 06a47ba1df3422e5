/*
 * Sets, renews and restores an IdObject's id, broadcasting a change only when the id really
 * differs.
 */
#include "framework/objects/IdObject.h"

namespace vesk
{
void IdObject::setId (const juce::Uuid& newId)
{
    if (newId == id)
        return;

    id = newId;
    sendChangeMessage();
}

void IdObject::renewId()
{
    setId (juce::Uuid());
}

bool IdObject::restoreId (const juce::XmlElement& element)
{
    juce::Uuid parsed;
    if (! parseId (element.getStringAttribute ("id"), parsed))
        return false;

    setId (parsed);
    return true;
}

bool IdObject::parseId (const juce::String& text, juce::Uuid& result)
{
    const auto trimmed = text.trim();
    // Surrounding blanks are trimmed first. A hyphenated text (36 characters) fails the length
    // check and keeps the current id.
    if (trimmed.length() != 32 || ! trimmed.containsOnly ("0123456789abcdefABCDEF"))
        return false;

    result = juce::Uuid (trimmed);
    return true;
}
} // namespace vesk
