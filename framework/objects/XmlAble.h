#pragma once

#include <juce_core/juce_core.h>

#include "framework/objects/IdObject.h"
#include "framework/objects/PresetListListener.h"

namespace vesk
{
// The occasion of a save or restore, passed down to every member as its mode.
namespace xmlMode
{
constexpr int hostState = 0; // the host's state blob
constexpr int preset = 1;    // presets and the default state
constexpr int duplicate = 4; // restoring an item's freshly made copy
} // namespace xmlMode

// Base of every saved object.
//
// An object is saved as one element: tag = lower case of (type name + class name), attribute
// "type" = the class tag (lower-case class name), attribute "id", then what saveMembers writes.
// It is restored from the first child of a parent whose tag matches regardless of case.
//
// Each saved class answers getClassTag() and writes its own saveMembers / restoreMembers; the
// element rules below are shared and may be overridden where a class saves differently.
//
// XmlAble is a virtual base: the most derived class passes the type name to its constructor
// (it stays empty otherwise).
//
// The mode (xmlMode) is passed unchanged to the member operations.
class XmlAble : public virtual IdObject, public virtual PresetListListener
{
public:
    explicit XmlAble (const juce::String& typeName = {});
    ~XmlAble() override = default;

    // Restores the members from the element itself: no child lookup, no tag test, no "id".
    void applyPreset (PresetListBase* sender, juce::XmlElement* preset, VeskHistory* history) override;

    // Appends this object's element (type, id, members) as the last child of parent.
    virtual void addToXml (juce::XmlElement* parent, int mode);

    // Restores from the matching child of parent; without one the object stays untouched.
    // A well-formed "id" is adopted; a missing or malformed one keeps the current id.
    virtual void restoreFromParent (juce::XmlElement* parent, int mode, VeskHistory* history);

    // A new element (owned by the caller) with this object's tag and attribute "type".
    virtual juce::XmlElement* createElement() const;
    virtual juce::String getTagName() const;
    virtual juce::XmlElement* findChild (juce::XmlElement* parent) const;
    virtual juce::String getTypeName() const;
    virtual void restoreMembers (juce::XmlElement* own, int mode, VeskHistory* history) = 0;
    virtual void saveMembers (juce::XmlElement* own, int mode) = 0;

    // Lower-case class name of the saved class, e.g. "scratcher".
    virtual juce::String getClassTag() const = 0;

    // Replaces the type name and so the tag of every later save and restore.
    void setTypeName (const juce::String& newTypeName);

    // The text made usable as an XML element name: characters a name cannot hold (blanks,
    // punctuation, a leading digit or dash, letters outside ASCII) become '_'. A valid ASCII
    // name is returned unchanged.
    static juce::String makeValidTagName (const juce::String& text);

    // lower case of (typeName + classTag), made a valid element name.
    static juce::String makeTagName (const juce::String& typeName, const juce::String& classTag);

private:
    juce::String typeName;
};
} // namespace vesk
