/*
 * Gives every saved object one XML element and finds it again. addToXml builds the element through
 * createElement (tag from makeTagName, attribute "type"), adds "id" and lets the class's
 * saveMembers fill it. restoreFromParent takes the first child whose tag matches regardless of
 * ASCII case, restores the id and hands that child to restoreMembers; applyPreset skips the lookup
 * and the id. Tags are the lower-cased type name plus class tag, with characters outside an ASCII
 * name set turned into '_'.
 */
#include "framework/objects/XmlAble.h"

#include "framework/objects/AsciiNames.h"

namespace vesk
{
namespace
{
// Only ASCII is kept: the XML reader accepts other letters depending on the process's locale,
// so a tag holding them might not load again.
bool isNameStartCharacter (juce::juce_wchar c)
{
    // Digits, '-' and '.' are only allowed after the first character (isNameCharacter), so
    // "9lives" becomes "_lives".
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
}

bool isNameCharacter (juce::juce_wchar c)
{
    return isNameStartCharacter (c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}
} // namespace

XmlAble::XmlAble (const juce::String& name) : typeName (name) {}

void XmlAble::applyPreset (PresetListBase*, juce::XmlElement* preset, VeskHistory* history)
{
    if (preset != nullptr)
        restoreMembers (preset, xmlMode::preset, history);
}

void XmlAble::addToXml (juce::XmlElement* parent, int mode)
{
    if (parent == nullptr)
        return;

    // The element is attached to parent only after saveMembers has filled it; JUCE's parent then
    // owns and deletes it.
    auto* element = createElement();
    element->setAttribute ("id", getId().toString());
    saveMembers (element, mode);
    parent->addChildElement (element);
}

void XmlAble::restoreFromParent (juce::XmlElement* parent, int mode, VeskHistory* history)
{
    auto* child = findChild (parent);
    if (child == nullptr)
        return;

    restoreId (*child);
    restoreMembers (child, mode, history);
}

juce::XmlElement* XmlAble::createElement() const
{
    auto* element = new juce::XmlElement (getTagName());
    element->setAttribute ("type", getClassTag());
    return element;
}

juce::String XmlAble::getTagName() const
{
    return makeTagName (getTypeName(), getClassTag());
}

juce::XmlElement* XmlAble::findChild (juce::XmlElement* parent) const
{
    if (parent == nullptr)
        return nullptr;

    const auto tag = getTagName();
    // Only the first match counts; later children with the same tag are ignored.
    for (auto* child : parent->getChildIterator())
        if (ascii::equalsIgnoreCase (child->getTagName(), tag))
            return child;

    return nullptr;
}

juce::String XmlAble::getTypeName() const
{
    return typeName;
}

void XmlAble::setTypeName (const juce::String& newTypeName)
{
    typeName = newTypeName;
}

juce::String XmlAble::makeValidTagName (const juce::String& text)
{
    if (text.isEmpty())
        return "_";

    juce::String result;
    // Each character yields one ASCII character, so the result never exceeds the input's UTF-8
    // byte count.
    result.preallocateBytes (text.getNumBytesAsUTF8());
    bool first = true;

    for (auto c : text)
    {
        result += (first ? isNameStartCharacter (c) : isNameCharacter (c)) ? c : juce::juce_wchar ('_');
        first = false;
    }

    return result;
}

juce::String XmlAble::makeTagName (const juce::String& name, const juce::String& classTag)
{
    // For example, type "Deck A" with class tag "scratcher" gives "deck ascratcher", then
    // "deck_ascratcher".
    return makeValidTagName (ascii::toLowerCase (name + classTag));
}
} // namespace vesk
