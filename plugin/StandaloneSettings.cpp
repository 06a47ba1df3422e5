#include "plugin/StandaloneSettings.h"

#include "framework/objects/BoundedFile.h"
#include "framework/objects/ReplacedFile.h"
#include "framework/objects/Utf8Text.h"
#include "framework/objects/WholeXml.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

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

// JUCE's binary settings: the count of values, then each name and value as UTF-8 text ending in
// a zero byte. juce::PropertiesFile reads as many values as the count says or the bytes hold and
// writes what it read over the file at exit, so a body that it would not read whole is refused:
// a count that is negative or says more or fewer values than follow, a text without its zero
// byte, a value without a name, a name given twice.
juce::String readBinaryValues (const char* data, size_t size, juce::StringPairArray& values)
{
    if (size < 4)
        return "its count of values is missing";
    const auto count = (int) juce::ByteOrder::littleEndianInt (data);
    if (count < 0)
        return "its count of values is negative";

    const char* next = data + 4;
    const char* const end = data + size;
    // JUCE decodes each text without a check, so it must be valid UTF-8.
    juce::String why;
    const auto readText = [&next, end, &why] (juce::String& text) {
        const auto* zero = static_cast<const char*> (std::memchr (next, 0, (size_t) (end - next)));
        if (zero == nullptr)
        {
            why = "a text in it has no end";
            return false;
        }
        const auto* start = next;
        next = zero + 1;
        return decodeUtf8Text (start, (size_t) (zero - start), text, &why);
    };

    for (int i = 0; i < count; ++i)
    {
        if (next == end)
            return "it holds fewer values than its count says";

        juce::String name, value;
        if (! readText (name) || ! readText (value))
            return why;
        if (name.isEmpty())
            return "a value in it has no name";
        if (values.size() >= maxSettingsValues)
            return tooManyValues();
        if (values.containsKey (name))
            return "it names the value \"" + quoteForLog (name) + "\" twice";
        values.set (name, value);
    }
    if (next != end)
        return "it holds more than its count of values";
    return {};
}

// The packed form ("CPRP"): the same body in zlib's form. A stream that is not zlib's (gzip's,
// say), is damaged, is cut short or is followed by more bytes is refused: JUCE would read it as
// far as it could and overwrite it.
juce::String readPackedValues (const juce::MemoryBlock& bytes, juce::StringPairArray& values)
{
    z_stream stream {};
    if (inflateInit (&stream) != Z_OK)
        return "it cannot be unpacked";

    stream.next_in = static_cast<Bytef*> (const_cast<void*> (bytes.getData())) + 4;
    stream.avail_in = (uInt) (bytes.getSize() - 4);
    juce::MemoryOutputStream unpacked;
    int result = Z_OK;
    while (result == Z_OK)
    {
        Bytef buffer[65536];
        stream.next_out = buffer;
        stream.avail_out = sizeof (buffer);
        result = inflate (&stream, Z_NO_FLUSH);
        unpacked.write (buffer, sizeof (buffer) - stream.avail_out);
        if ((juce::int64) unpacked.getDataSize() > maxSettingsFileBytes)
        {
            inflateEnd (&stream);
            return "it unpacks to more than " + juce::String (maxSettingsFileBytes) + " bytes";
        }
    }
    const juce::String damage (stream.msg != nullptr ? stream.msg : result == Z_BUF_ERROR ? "cut short" : "damaged");
    const auto leftOver = stream.avail_in;
    inflateEnd (&stream);

    if (result != Z_STREAM_END)
        return "its packed values cannot be unpacked (" + damage + ")";
    if (leftOver != 0)
        return "bytes follow its packed values";
    return readBinaryValues (static_cast<const char*> (unpacked.getData()), unpacked.getDataSize(), values);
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

// Whether the saved state's text is as JUCE writes it: its size in bytes in decimal digits, a dot,
// and those bytes in base 64. JUCE's reader sets aside the size it reads before it reads the rest,
// taking a size past an int modulo 2^32 and a negative one as about 2^64 bytes, which ended the
// program at every start; so a size is taken only when it is plain digits and no larger than the
// characters after the dot could hold (6 bits each).
bool hasAHoldableSize (const juce::String& base64)
{
    const auto dot = base64.indexOfChar ('.');
    if (dot <= 0)
        return false;

    juce::int64 size = 0;
    const juce::int64 characters = base64.length() - dot - 1;
    for (int i = 0; i < dot; ++i)
    {
        const auto c = base64[i];
        if (c < '0' || c > '9')
            return false;
        size = size * 10 + (c - '0');
        if (size * 8 > characters * 6)
            return false;
    }
    return true;
}

// Why the plug-in would not restore the saved state, or an empty text.
juce::String findStateRefusal (const juce::String& base64)
{
    if (! hasAHoldableSize (base64))
        return "its size is not one that its base 64 could hold";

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

// Reads the file once into values; why it is refused, or an empty text.
juce::String findRefusal (const juce::File& file, juce::StringPairArray& values)
{
    if (! namesAnEntry (file))
        return {};

    juce::MemoryBlock bytes;
    juce::String why;
    if (! readBoundedFile (file, maxSettingsFileBytes, bytes, &why))
        return why; // empty when the file went meanwhile: there are no settings then

    const auto magic = bytes.getSize() >= 4 ? (int) juce::ByteOrder::littleEndianInt (bytes.getData()) : 0;
    if (magic == (int) juce::ByteOrder::makeInt ('P', 'R', 'O', 'P'))
    {
        why = readBinaryValues (bytes.begin() + 4, bytes.getSize() - 4, values);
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
            return "its value \"" + quoteForLog (name) + "\" is refused: " + why;
    }
    return {};
}

// Refused files are numbered in decimal digits without leading zeros, "1" for the bare
// ".refused"; the digits are kept as text, so that a number of any length is read, compared and
// counted on from.
bool isBelow (const juce::String& number, const juce::String& other)
{
    return number.length() != other.length() ? number.length() < other.length() : number.compare (other) < 0;
}

juce::String nextNumber (const juce::String& number)
{
    auto digits = number.toStdString();
    auto i = digits.size();
    while (i > 0 && digits[i - 1] == '9')
        digits[--i] = '0';
    if (i == 0)
        digits.insert (digits.begin(), '1');
    else
        ++digits[i - 1];
    return digits;
}

juce::File refusedName (const juce::File& settingsFile, const juce::String& number)
{
    const auto base = settingsFile.getFileName() + ".refused";
    return settingsFile.getSiblingFile (number == "1" ? base : base + "." + number);
}

// The number of a refused file's name ("<file>.refused" is 1, "<file>.refused.N" is N, however
// many digits N has), or an empty text for any other name.
juce::String refusedNumber (const juce::String& settingsName, const juce::String& name)
{
    const auto base = settingsName + ".refused";
    if (name == base)
        return "1";
    if (! name.startsWith (base + "."))
        return {};

    const auto digits = name.substring (base.length() + 1);
    if (digits.isEmpty() || ! digits.containsOnly ("0123456789") || digits[0] == '0' || digits == "1")
        return {};
    return digits;
}

struct Refused
{
    juce::String number;
    juce::File file;
    bool isFolder; // a folder that stood in the settings' place, moved aside as they are
};

// What was refused beside the settings, oldest (lowest number) first.
std::vector<Refused> findRefusedFiles (const juce::File& settingsFile)
{
    std::vector<Refused> found;
    const auto folder = settingsFile.getParentDirectory();
    auto* dir = ::opendir (folder.getFullPathName().toRawUTF8());
    if (dir == nullptr)
        return found;

    while (const auto* entry = ::readdir (dir))
    {
        const auto name = juce::String::fromUTF8 (entry->d_name);
        if (const auto number = refusedNumber (settingsFile.getFileName(), name); number.isNotEmpty())
        {
            const auto file = folder.getChildFile (name);
            struct stat info {};
            found.push_back ({ number, file, ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISDIR (info.st_mode) });
        }
    }
    ::closedir (dir);
    std::sort (found.begin(), found.end(), [] (const auto& a, const auto& b) { return isBelow (a.number, b.number); });
    return found;
}

// Removes all but the newest refused files, naming each that goes. A folder moved aside is
// numbered with them but neither counted nor removed: what it holds is not the program's.
void keepNewestRefusedFiles (const juce::File& settingsFile)
{
    auto refused = findRefusedFiles (settingsFile);
    refused.erase (std::remove_if (refused.begin(), refused.end(), [] (const auto& r) { return r.isFolder; }), refused.end());
    for (size_t i = 0; i + (size_t) refusedSettingsFilesKept < refused.size(); ++i)
    {
        const auto path = refused[i].file.getFullPathName();
        if (::unlink (path.toRawUTF8()) == 0)
            writeLogLine ("Quelix: " + quoteForLog (path) + " was removed: only the " + juce::String (refusedSettingsFilesKept)
                          + " newest refused settings files are kept.");
        else
            writeLogLine ("Quelix: " + quoteForLog (path) + " could not be removed to keep only the "
                          + juce::String (refusedSettingsFilesKept) + " newest refused settings files.");
    }
}

bool linkThenUnlink (const char* from, const char* to)
{
    if (::link (from, to) != 0)
        return false;
    if (::unlink (from) == 0)
        return true;

    // Two names for one file would leave the refused file where the program reads it.
    const auto error = errno;
    ::unlink (to);
    errno = error;
    return false;
}

// The settings as JUCE's settings class writes them in XML: a root "PROPERTIES" holding a
// "VALUE" for each, whose value is its child element when it reads as XML, else its "val".
juce::MemoryBlock settingsXml (const juce::StringPairArray& values)
{
    juce::XmlElement doc ("PROPERTIES");
    for (int i = 0; i < values.size(); ++i)
    {
        auto* element = doc.createNewChildElement ("VALUE");
        element->setAttribute ("name", values.getAllKeys()[i]);
        if (auto child = parseWholeXml (values.getAllValues()[i]))
            element->addChildElement (child.release());
        else
            element->setAttribute ("val", values.getAllValues()[i]);
    }
    const auto text = doc.toString();
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

} // namespace

bool moveWithoutReplacing (const juce::File& from, const juce::File& to, NoReplaceMove how)
{
    const auto* source = from.getFullPathName().toRawUTF8();
    const auto* destination = to.getFullPathName().toRawUTF8();
    if (how == NoReplaceMove::rename)
    {
        if (::renameat2 (AT_FDCWD, source, AT_FDCWD, destination, RENAME_NOREPLACE) == 0)
            return true;
        if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
            return false;
    }
    return linkThenUnlink (source, destination);
}

juce::File moveAsideFrom (const juce::File& settingsFile, const juce::String& first, NoReplaceMove how)
{
    // Names taken meanwhile (by another start of the program) are passed over, within reason.
    auto number = first;
    for (int tries = 0; tries < 1000; ++tries, number = nextNumber (number))
    {
        const auto aside = refusedName (settingsFile, number);
        if (moveWithoutReplacing (settingsFile, aside, how))
            return aside;
        if (errno != EEXIST)
            break;
    }
    return {};
}

SettingsFile setAsideRefusedSettings (const juce::File& settingsFile, juce::StringPairArray* values)
{
    juce::StringPairArray read (false); // names match in case, as in the program's settings
    const auto why = findRefusal (settingsFile, read);
    if (why.isEmpty())
    {
        if (values != nullptr)
            *values = read;
        return SettingsFile::usable;
    }

    const auto refused = findRefusedFiles (settingsFile);
    const auto aside = moveAsideFrom (settingsFile, refused.empty() ? juce::String ("1") : nextNumber (refused.back().number));
    if (aside == juce::File())
    {
        reportIgnored (settingsFile.getFullPathName(), why + "; it could not be moved aside, so the program starts with "
                                                             "settings it does not save");
        return SettingsFile::keepAway;
    }

    reportIgnored (settingsFile.getFullPathName(), why + "; it was moved to " + quoteForLog (aside.getFullPathName()));
    keepNewestRefusedFiles (settingsFile);
    return SettingsFile::setAside;
}

std::unique_ptr<StandaloneSettings> StandaloneSettings::open (const juce::File& settingsPath)
{
    auto file = followLinkToFile (settingsPath);
    removeUnfinishedSaves (file, "the settings");
    juce::StringPairArray values (false);
    if (setAsideRefusedSettings (file, &values) == SettingsFile::keepAway)
        file = juce::File();
    return std::make_unique<StandaloneSettings> (file, values);
}

StandaloneSettings::StandaloneSettings (const juce::File& f, const juce::StringPairArray& values)
    : juce::PropertySet (false), file (f)
{
    getAllProperties() = values;
}

StandaloneSettings::~StandaloneSettings()
{
    stopTimer();
}

void StandaloneSettings::propertyChanged()
{
    // Saved three seconds after a change, as JUCE's settings class does, so that a run of
    // changes is written once.
    needsWriting = true;
    startTimer (3000);
}

void StandaloneSettings::timerCallback()
{
    // A failure here is said once, by the save at exit, which tries again.
    stopTimer();
    if (needsWriting)
        save();
}

bool StandaloneSettings::saveIfNeeded()
{
    stopTimer();
    if (! needsWriting)
        return true;

    const auto result = save();
    if (result.failed())
        writeLogLine ("Quelix: the settings, the instrument's state among them, could not be saved to "
                      + quoteForLog (file.getFullPathName()) + ": " + result.getErrorMessage()
                      + "; the changes of this session are lost, and the file is left as it was.");
    return result.wasOk();
}

juce::Result StandaloneSettings::save()
{
    if (file == juce::File())
    {
        needsWriting = false; // settings that are not saved
        return juce::Result::ok();
    }

    juce::MemoryBlock bytes;
    {
        const juce::ScopedLock sl (getLock());
        bytes = settingsXml (getAllProperties());
    }
    const auto result = replaceFileBytes (file, bytes);
    if (result.wasOk())
        needsWriting = false;
    return result;
}
} // namespace vesk
