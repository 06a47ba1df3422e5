#include "frame/Preset.h"

#include "framework/objects/BoundedFile.h"
#include "framework/objects/WholeXml.h"
#include "framework/objects/WrittenXml.h"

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

// Attributes that name an object rather than describe it: its own id, the id it refers to, and
// the ids of a routing node's ports ("portid_<direction>_<index>"). A fresh object has fresh ids,
// so two states that differ only there hold the same sound.
bool isIdentity (const juce::String& name)
{
    return name == "id" || name == "refid" || name.startsWith ("portid_");
}

// presetsEquivalent, with the attributes named in ignored left out of the comparison of a and b
// themselves (not of their children), as if they had been removed from both.
bool equivalentIgnoring (const juce::XmlElement& a, const juce::XmlElement& b, std::initializer_list<const char*> ignored)
{
    auto isIgnored = [ignored] (const juce::String& name) {
        for (auto* n : ignored)
            if (name == n)
                return true;
        return false;
    };
    auto countOf = [&isIgnored] (const juce::XmlElement& e) {
        int count = 0;
        for (int i = e.getNumAttributes(); --i >= 0;)
            if (! isIgnored (e.getAttributeName (i)))
                ++count;
        return count;
    };

    if (countOf (a) != countOf (b))
        return false;

    for (int i = a.getNumAttributes(); --i >= 0;)
    {
        const auto name = a.getAttributeName (i);
        if (isIdentity (name) || isIgnored (name))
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

    // Children are walked side by side: looking each one up by index would take quadratic time.
    auto* cb = b.getFirstChildElement();
    for (auto* ca = a.getFirstChildElement(); ca != nullptr; ca = ca->getNextElement(), cb = cb->getNextElement())
        if (cb == nullptr || ! equivalentIgnoring (*ca, *cb, {}))
            return false;
    return true;
}
} // namespace

bool presetsEquivalent (const juce::XmlElement& a, const juce::XmlElement& b)
{
    return equivalentIgnoring (a, b, {});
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

std::unique_ptr<juce::XmlElement> readPresetXml (const juce::File& file, bool outerElementOnly, juce::String* whyRefused)
{
    auto root = readWholeXmlFile (file, maxPresetFileBytes, outerElementOnly, whyRefused);
    if (root != nullptr)
        dropTextBesideElements (*root);

    // A preset taken on becomes the state the host saves, which must stay readable.
    juce::String why;
    if (root != nullptr && ! outerElementOnly && ! presetFitsInState (*root, &why))
    {
        if (whyRefused != nullptr)
            *whyRefused = why;
        else
            reportIgnored (file.getFullPathName(), why);
        return nullptr;
    }
    return root;
}

juce::Result writePresetXml (const juce::XmlElement& element, const juce::File& file)
{
    juce::XmlElement::TextFormat format;
    format.lineWrapLength = 60;

    juce::TemporaryFile temporary (file, file.getParentDirectory().getNonexistentChildFile (".preset", ".tmp", false));
    {
        juce::FileOutputStream out (temporary.getFile());
        if (out.failedToOpen())
            return out.getStatus();

        element.writeTo (out, format);
        out.flush();
        if (out.getStatus().failed())
            return out.getStatus();
    }

    if (! temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("it could not replace the file");
    return juce::Result::ok();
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
    // A snapshot carries the time it was taken; that is not part of the state. Neither element
    // is copied: a preset may be large.
    return equivalentIgnoring (other.element, element, { "name", "time" });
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
