#include "plugin/StandaloneSettings.h"

#include "framework/objects/BoundedFile.h"
#include "framework/objects/Utf8Text.h"
#include "framework/objects/WholeXml.h"

#include <cstdio>
#include <vector>
#include <sys/stat.h>

namespace vesk
{
namespace
{
// Far more than the settings of one program: its audio setup and one saved state.
constexpr juce::int64 maxSettingsFileBytes = 64 * 1024 * 1024;

// Far more values than the program keeps (its audio setup, window and saved state: about ten).
// JUCE keeps them in an array that it searches for each value it adds, so a file of 100,000
// values took over a minute to read, and one of the largest size would take days.
constexpr int maxSettingsValues = 1024;

// Adds a value as juce::PropertiesFile does; false when there are too many.
bool addValue (juce::StringPairArray& values, const juce::String& name, const juce::String& value)
{
    values.set (name, value);
    return values.size() <= maxSettingsValues;
}

juce::String tooManyValues()
{
    return "it holds more than " + juce::String (maxSettingsValues) + " values";
}

// One text of JUCE's binary settings, up to its zero byte or the end, as juce::InputStream's
// readString takes it; JUCE decodes it without a check, so it must be valid UTF-8.
bool readBinaryText (juce::InputStream& in, juce::String& text, juce::String& why)
{
    juce::MemoryOutputStream bytes;
    for (char c; (c = in.readByte()) != 0;)
        bytes.writeByte (c);
    return decodeUtf8Text (bytes.getData(), bytes.getDataSize(), text, &why);
}

// JUCE's binary settings: the count of values, then each name and value as UTF-8 text ending in
// a zero byte; read here exactly as juce::PropertiesFile reads them. Why they are refused, or an
// empty text.
juce::String readBinaryValues (juce::InputStream& in, juce::StringPairArray& values)
{
    for (int count = in.readInt(); --count >= 0 && ! in.isExhausted();)
    {
        juce::String name, value, why;
        if (! readBinaryText (in, name, why) || ! readBinaryText (in, value, why))
            return why;
        if (name.isNotEmpty() && ! addValue (values, name, value))
            return tooManyValues();
    }
    return {};
}

juce::String readPackedValues (const juce::MemoryBlock& bytes, juce::StringPairArray& values)
{
    juce::MemoryInputStream packed (bytes.begin() + 4, bytes.getSize() - 4, false);
    juce::GZIPDecompressorInputStream unpacking (packed);
    juce::MemoryBlock unpacked;
    unpacking.readIntoMemoryBlock (unpacked, (ssize_t) maxSettingsFileBytes + 1);
    if ((juce::int64) unpacked.getSize() > maxSettingsFileBytes)
        return "it unpacks to more than " + juce::String (maxSettingsFileBytes) + " bytes";

    juce::MemoryInputStream in (unpacked, false);
    return readBinaryValues (in, values);
}

// True when an element of the tree comes after text in its parent. JUCE's writer crashes on it
// when it writes on one line, as the settings do with a value held as an element.
bool hasElementAfterText (const juce::XmlElement& root)
{
    std::vector<const juce::XmlElement*> pending { &root };
    while (! pending.empty())
    {
        const auto* element = pending.back();
        pending.pop_back();
        bool afterText = false;
        for (auto* child : element->getChildIterator())
        {
            if (child->isTextElement())
                afterText = true;
            else if (afterText)
                return true;
            else
                pending.push_back (child);
        }
    }
    return false;
}

// JUCE's XML settings: a root "PROPERTIES" holding "VALUE" elements, each with its name and its
// value in "val" or, when the value is XML, as its child element.
juce::String readXmlValues (const juce::MemoryBlock& bytes, juce::StringPairArray& values)
{
    // JUCE reads the file's bytes as UTF-8 without a check (and other encodings only after a
    // byte order mark, which is not valid UTF-8): the same text is read here, or none.
    juce::String text, why;
    if (! decodeUtf8Text (bytes.getData(), bytes.getSize(), text, &why))
        return why;
    const auto root = parseWholeXml (text, false, &why);
    if (root == nullptr)
        return why;
    if (! root->hasTagName ("PROPERTIES"))
        return "it is not a settings file";

    for (auto* value : root->getChildWithTagNameIterator ("VALUE"))
    {
        const auto name = value->getStringAttribute ("name");
        if (name.isEmpty())
            continue;

        if (auto* element = value->getFirstChildElement())
        {
            if (hasElementAfterText (*element))
                return "its value \"" + name + "\" has an element after text, which JUCE cannot write on one line";
            if (! addValue (values, name, element->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())))
                return tooManyValues();
        }
        else if (! addValue (values, name, value->getStringAttribute ("val")))
        {
            return tooManyValues();
        }
    }
    return {};
}

// Why the plug-in would not restore the saved state, or an empty text.
juce::String findStateRefusal (const juce::String& base64)
{
    juce::MemoryBlock state;
    if (! state.fromBase64Encoding (base64) || state.getSize() == 0)
        return "it is not base 64";

    juce::String why;
    return parseBinaryXml (state.getData(), state.getSize(), &why) == nullptr ? why : juce::String();
}

// Why a value must not reach JUCE's XML reader, which takes up any value that starts (after
// white space) with "<", or an empty text.
juce::String findValueRefusal (const juce::String& name, const juce::String& value)
{
    if (name == "filterState")
        return value.isEmpty() ? juce::String() : findStateRefusal (value);

    auto start = value.getCharPointer();
    start.incrementToEndOfWhitespace();
    juce::String why;
    if (*start == '<' && parseWholeXml (value, false, &why) == nullptr)
        return why;
    return {};
}

bool isThere (const juce::File& file)
{
    struct stat info {};
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0;
}

// Why the file must not reach JUCE, or an empty text.
juce::String findRefusal (const juce::File& file)
{
    if (! isThere (file))
        return {};

    juce::MemoryBlock bytes;
    if (! readBoundedFile (file, maxSettingsFileBytes, bytes))
        return "it cannot be read as a settings file";

    juce::StringPairArray values (false); // names match in case, as in the program's settings
    const auto magic = bytes.getSize() >= 4 ? (int) juce::ByteOrder::littleEndianInt (bytes.getData()) : 0;
    juce::String why;
    if (magic == (int) juce::ByteOrder::makeInt ('P', 'R', 'O', 'P'))
    {
        juce::MemoryInputStream in (bytes.begin() + 4, bytes.getSize() - 4, false);
        why = readBinaryValues (in, values);
    }
    else if (magic == (int) juce::ByteOrder::makeInt ('C', 'P', 'R', 'P'))
    {
        why = readPackedValues (bytes, values);
    }
    else
    {
        why = readXmlValues (bytes, values);
    }
    if (why.isNotEmpty())
        return why;

    for (int i = 0; i < values.size(); ++i)
    {
        const auto name = values.getAllKeys()[i];
        why = findValueRefusal (name, values.getAllValues()[i]);
        if (why.isNotEmpty())
            return "its value \"" + name + "\" is refused: " + why;
    }
    return {};
}

// The first of the names "<file>.refused", "<file>.refused.2", ... that names nothing yet.
juce::File freeAsideName (const juce::File& settingsFile)
{
    const auto base = settingsFile.getFileName() + ".refused";
    auto aside = settingsFile.getSiblingFile (base);
    for (int n = 2; isThere (aside); ++n)
        aside = settingsFile.getSiblingFile (base + "." + juce::String (n));
    return aside;
}
} // namespace

SettingsFile setAsideRefusedSettings (const juce::File& settingsFile)
{
    const auto why = findRefusal (settingsFile);
    if (why.isEmpty())
        return SettingsFile::usable;

    const auto aside = freeAsideName (settingsFile);
    if (std::rename (settingsFile.getFullPathName().toRawUTF8(), aside.getFullPathName().toRawUTF8()) != 0)
    {
        reportIgnored (settingsFile.getFullPathName(), why + "; it could not be moved aside, so the program starts with "
                                                             "settings it does not save");
        return SettingsFile::keepAway;
    }

    reportIgnored (settingsFile.getFullPathName(), why + "; it was moved to " + aside.getFullPathName());
    return SettingsFile::setAside;
}
} // namespace vesk
