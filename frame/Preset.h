#pragma once

#include <juce_core/juce_core.h>

#include "framework/objects/NamableObject.h"

namespace vesk
{
/** One stored state of a product: an XML element (tag "preset", attributes "type", "version",
    "name", and "time" for snapshots) whose children hold whatever the product writes for its
    state. The same element is the root of a preset file, the child of the preset list's element
    in the host state and the content of a snapshot.

    The element is held by value: a preset is deleted as a Preset, never through a pointer to
    its element. Listeners and writers reach the element through getElement(). Its name is
    the "name" attribute, so it can be shown and edited like any named object. */
class Preset : public NamableObject
{
public:
    /** Loads the file: the preset holds a copy of the file's root element and takes its
        "type". A missing, unreadable or unparsable file leaves an empty "tmp" element; the
        file is remembered either way. */
    explicit Preset (const juce::File& file);

    /** A deep copy of the element; no file and no type. */
    explicit Preset (const juce::XmlElement& element);

    /** A fresh "preset" element with "type" and "version" (the way a product makes one). */
    Preset (const juce::String& type, double version);

    /** A deep copy of the other preset's element only: no file and no type. */
    Preset (const Preset& other);
    Preset& operator= (const Preset&) = delete;

    ~Preset() override;

    /** True when both hold the same state: presetsEquivalent with "name" (and a snapshot's
        "time") left out of the comparison. Neither preset is changed. */
    virtual bool isSamePreset (const Preset& other) const;
    virtual bool isDifferentFrom (const Preset& other) const;

    /** The "name" attribute; empty when absent. */
    juce::String getName() const override;
    /** Sets the "name" attribute; no change message is sent. */
    void setName (const juce::String& newName) override;

    juce::XmlElement& getElement() noexcept { return element; }
    const juce::XmlElement& getElement() const noexcept { return element; }

    juce::File getFile() const { return file; }
    void setFile (const juce::File& newFile) { file = newFile; }

    /** The preset type (normally the product's name); empty for presets made from an element
        or copied. */
    juce::String getType() const { return type; }

    /** For a preset made from a file: whether the file was read and parsed. Presets made any
        other way answer true. */
    bool wasLoaded() const noexcept { return loaded; }

private:
    juce::XmlElement element { "tmp" };
    juce::File file;
    juce::String type;
    bool loaded = true;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Preset)
};

/** Whether two preset elements hold the same state. Attribute counts must match (ids are
    counted but their values ignored: "id", "refid" and a routing node's port ids
    "portid_<direction>_<index>", which a fresh object makes anew); attributes are matched by exact name in any
    order; two texts made only of digits, '+', '-' and '.' (empty counts) compare as numbers to
    within 1e-9, anything else compares as case-sensitive text; children (text nodes included)
    must match one by one, in order. Tag names are never compared. */
bool presetsEquivalent (const juce::XmlElement& a, const juce::XmlElement& b);

/** Largest preset file that is read at all; anything bigger is not a preset. */
constexpr juce::int64 maxPresetFileBytes = 16 * 1024 * 1024;

/** True for a regular file (following links) of at most maxPresetFileBytes: devices, FIFOs
    and folders are never opened, so reading cannot block or run away. */
bool isReadablePresetFile (const juce::File& file);

/** Reads a preset file through the plug-in's one XML reader (readWholeXmlFile), so that no
    DTD, entity or runaway nesting reaches JUCE's parser. With outerElementOnly only the root's
    tag and attributes are parsed. Text beside the preset's elements is dropped
    (dropTextBesideElements). Null when the file isn't readable (see isReadablePresetFile),
    is refused or doesn't parse: one line to the log says why, or with whyRefused, that says it
    instead (it stays empty for a missing file). */
std::unique_ptr<juce::XmlElement> readPresetXml (const juce::File& file, bool outerElementOnly = false,
                                                 juce::String* whyRefused = nullptr);

/** Writes a preset element as a UTF-8 document with line width 60 and no DTD. The target is
    replaced only once the whole text is written, to a file of a short name beside it (so that a
    name as long as a file's may be still leaves room for it); a failure says what failed. */
juce::Result writePresetXml (const juce::XmlElement& element, const juce::File& file);
} // namespace vesk
