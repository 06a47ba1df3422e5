#include "frame/Preset.h"

#include "frame/WholeXml.h"

#include "framework/objects/XmlNumbers.h"

#include <cmath>
#include <sys/stat.h>

namespace vesk
{
namespace
{
bool isNumberText (const juce::String& text)
{
    return text.containsOnly ("0123456789+-.");
}

// Numbers are written with up to 20 significant digits, so they are compared to within 1e-9
// rather than as text. The scaled values are rounded as doubles: that is exact wherever a
// 64-bit integer could hold them and stays defined where it could not.
bool numbersMatch (const juce::String& a, const juce::String& b)
{
    return std::round (a.getDoubleValue() * 1.0e9) == std::round (b.getDoubleValue() * 1.0e9);
}

juce::XmlElement withoutAttributes (const juce::XmlElement& e, std::initializer_list<const char*> names)
{
    juce::XmlElement copy (e);
    for (auto* n : names)
        copy.removeAttribute (n);
    return copy;
}
} // namespace

bool presetsEquivalent (const juce::XmlElement& a, const juce::XmlElement& b)
{
    if (a.getNumAttributes() != b.getNumAttributes())
        return false;

    for (int i = a.getNumAttributes(); --i >= 0;)
    {
        const auto name = a.getAttributeName (i);
        if (name == "id" || name == "refid")
            continue;

        // Attribute names are matched exactly.
        if (! b.hasAttribute (name))
            return false;

        const auto& vb = b.getStringAttribute (name);
        const auto va = a.getAttributeValue (i);
        if (isNumberText (va) && isNumberText (vb))
        {
            if (! numbersMatch (va, vb))
                return false;
        }
        else if (va != vb)
        {
            return false;
        }
    }

    const int numChildren = a.getNumChildElements();
    if (numChildren != b.getNumChildElements())
        return false;

    for (int i = numChildren; --i >= 0;)
    {
        auto* ca = a.getChildElement (i);
        auto* cb = b.getChildElement (i);
        if (ca == nullptr || cb == nullptr || ! presetsEquivalent (*ca, *cb))
            return false;
    }
    return true;
}

bool isReadablePresetFile (const juce::File& file)
{
    const auto path = file.getFullPathName();
    if (path.isEmpty())
        return false;

    struct stat info {};
    if (::stat (path.toRawUTF8(), &info) != 0)
        return false;

    return S_ISREG (info.st_mode) && info.st_size <= maxPresetFileBytes;
}

std::unique_ptr<juce::XmlElement> readPresetXml (const juce::File& file, bool outerElementOnly)
{
    return readWholeXmlFile (file, maxPresetFileBytes, outerElementOnly);
}

bool writePresetXml (const juce::XmlElement& element, const juce::File& file)
{
    juce::XmlElement::TextFormat format;
    format.lineWrapLength = 60;
    return element.writeTo (file, format);
}

//==============================================================================
Preset::Preset (const juce::File& f)
    : file (f)
{
    auto root = readPresetXml (f);
    loaded = root != nullptr;
    if (! loaded)
        return;

    type = root->getStringAttribute ("type");
    element = *root;
}

Preset::Preset (const juce::XmlElement& e)
    : element (e)
{
}

Preset::Preset (const juce::String& presetType, double version)
    : element ("preset"), type (presetType)
{
    element.setAttribute ("type", presetType);
    setXmlNumber (element, "version", version);
}

Preset::Preset (const Preset& other)
    : element (other.element)
{
}

Preset::~Preset() = default;

bool Preset::isSamePreset (const Preset& other) const
{
    // A snapshot carries the time it was taken; that is not part of the state.
    return presetsEquivalent (withoutAttributes (other.element, { "name", "time" }),
                              withoutAttributes (element, { "name", "time" }));
}

bool Preset::isDifferentFrom (const Preset& other) const
{
    return ! isSamePreset (other);
}

juce::String Preset::getName() const
{
    return element.getStringAttribute ("name");
}

void Preset::setName (const juce::String& newName)
{
    element.setAttribute ("name", newName);
}
} // namespace vesk
