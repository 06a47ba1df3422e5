#include "plugin/StandaloneSettings.h"

#include "framework/objects/BoundedFile.h"
#include "framework/objects/Utf8Text.h"
#include "framework/objects/WholeXml.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <dirent.h>
#include <fcntl.h>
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
            return "it names the value \"" + name + "\" twice";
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
            return "its value \"" + name + "\" is refused: " + why;
    }
    return {};
}

juce::File refusedName (const juce::File& settingsFile, int number)
{
    const auto base = settingsFile.getFileName() + ".refused";
    return settingsFile.getSiblingFile (number == 1 ? base : base + "." + juce::String (number));
}

// The number of a refused file's name ("<file>.refused" is 1, "<file>.refused.N" is N), or 0 for
// any other name.
int refusedNumber (const juce::String& settingsName, const juce::String& name)
{
    const auto base = settingsName + ".refused";
    if (name == base)
        return 1;
    if (! name.startsWith (base + "."))
        return 0;

    const auto digits = name.substring (base.length() + 1);
    if (digits.isEmpty() || digits.length() > 9 || ! digits.containsOnly ("0123456789") || digits[0] == '0')
        return 0;
    const auto number = digits.getIntValue();
    return number >= 2 ? number : 0;
}

// The refused files beside the settings, oldest (lowest number) first.
std::vector<std::pair<int, juce::File>> findRefusedFiles (const juce::File& settingsFile)
{
    std::vector<std::pair<int, juce::File>> found;
    const auto folder = settingsFile.getParentDirectory();
    auto* dir = ::opendir (folder.getFullPathName().toRawUTF8());
    if (dir == nullptr)
        return found;

    while (const auto* entry = ::readdir (dir))
    {
        const auto name = juce::String::fromUTF8 (entry->d_name);
        if (const auto number = refusedNumber (settingsFile.getFileName(), name))
            found.emplace_back (number, folder.getChildFile (name));
    }
    ::closedir (dir);
    std::sort (found.begin(), found.end());
    return found;
}

// Removes all but the newest refused files, naming each that goes.
void keepNewestRefusedFiles (const juce::File& settingsFile)
{
    const auto refused = findRefusedFiles (settingsFile);
    for (size_t i = 0; i + (size_t) refusedSettingsFilesKept < refused.size(); ++i)
    {
        const auto& file = refused[i].second;
        const auto path = file.getFullPathName();
        if (::unlink (path.toRawUTF8()) == 0)
            juce::Logger::writeToLog ("Quelix: " + path + " was removed: only the " + juce::String (refusedSettingsFilesKept)
                                      + " newest refused settings files are kept.");
        else
            juce::Logger::writeToLog ("Quelix: " + path + " could not be removed to keep only the "
                                      + juce::String (refusedSettingsFilesKept) + " newest refused settings files.");
    }
}

// The path with every link and "." or ".." resolved, when all of it exists; else no file, with
// errno saying why.
juce::File realPath (const juce::File& file)
{
    char* resolved = ::realpath (file.getFullPathName().toRawUTF8(), nullptr);
    if (resolved == nullptr)
        return {};
    const juce::File result (juce::String::fromUTF8 (resolved));
    std::free (resolved);
    return result;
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
} // namespace

juce::File followSettingsLink (const juce::File& settingsFile)
{
    struct stat info {};
    if (::lstat (settingsFile.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISLNK (info.st_mode))
        return settingsFile;

    // A target that exists: the system resolves the whole path.
    if (const auto target = realPath (settingsFile); target != juce::File())
        return ::stat (target.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode) ? target : settingsFile;
    if (errno != ENOENT)
        return settingsFile; // a loop of links, or a path the system will not resolve

    // A target not made yet: each link is read in turn, relative ones from the real folder that
    // holds them, up to the first name that does not exist. That is where the settings are made.
    auto path = settingsFile;
    for (int links = 0; links < 40; ++links)
    {
        char text[4096];
        const auto length = ::readlink (path.getFullPathName().toRawUTF8(), text, sizeof (text));
        const auto folder = realPath (path.getParentDirectory());
        if (length <= 0 || (size_t) length >= sizeof (text) || folder == juce::File())
            return settingsFile;

        const auto target = juce::String::fromUTF8 (text, (int) length);
        path = juce::File::isAbsolutePath (target) ? juce::File (target) : folder.getChildFile (target);
        if (::lstat (path.getFullPathName().toRawUTF8(), &info) != 0)
            return path;
        if (! S_ISLNK (info.st_mode))
            return settingsFile;
    }
    return settingsFile;
}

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

juce::File moveAsideFrom (const juce::File& settingsFile, int number, NoReplaceMove how)
{
    // Names taken meanwhile (by another start of the program) are passed over, within reason.
    for (const auto last = number + 1000; number < last; ++number)
    {
        const auto aside = refusedName (settingsFile, number);
        if (moveWithoutReplacing (settingsFile, aside, how))
            return aside;
        if (errno != EEXIST)
            break;
    }
    return {};
}

SettingsFile setAsideRefusedSettings (const juce::File& settingsFile)
{
    const auto why = findRefusal (settingsFile);
    if (why.isEmpty())
        return SettingsFile::usable;

    const auto refused = findRefusedFiles (settingsFile);
    const auto aside = moveAsideFrom (settingsFile, refused.empty() ? 1 : refused.back().first + 1);
    if (aside == juce::File())
    {
        reportIgnored (settingsFile.getFullPathName(), why + "; it could not be moved aside, so the program starts with "
                                                             "settings it does not save");
        return SettingsFile::keepAway;
    }

    reportIgnored (settingsFile.getFullPathName(), why + "; it was moved to " + aside.getFullPathName());
    keepNewestRefusedFiles (settingsFile);
    return SettingsFile::setAside;
}
} // namespace vesk
