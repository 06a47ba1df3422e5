#pragma once

#include <juce_events/juce_events.h>

namespace vesk
{
// A stable identity: a random id from construction, saved as the attribute "id" in its text
// form of 32 lower-case hexadecimal digits. Listeners hear of a new id through a change message.
class IdObject : public virtual juce::ChangeBroadcaster
{
public:
    IdObject() = default;
    ~IdObject() override = default;

    juce::Uuid getId() const { return id; }

    // Takes the given id; only a different id sends a change message.
    void setId (const juce::Uuid& newId);

    // Draws a fresh random id (used for duplicates).
    void renewId();

    // Takes the id written as attribute "id" of the element when that text is a well-formed id
    // (32 hexadecimal digits). A missing or malformed text keeps the current id. Answers whether
    // the element held a well-formed id.
    bool restoreId (const juce::XmlElement& element);

    // Parses 32 hexadecimal digits (surrounding blanks allowed) into an id.
    static bool parseId (const juce::String& text, juce::Uuid& result);

private:
    juce::Uuid id;
};
} // namespace vesk
