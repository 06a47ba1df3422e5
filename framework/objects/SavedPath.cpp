#include "framework/objects/SavedPath.h"

#include "framework/objects/BoundedFile.h"
#include "framework/objects/Utf8Text.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <tuple>
#include <type_traits>

namespace juce
{
// Defined in the checked copy of JUCE's core module, which every target of the project builds.
extern void (*fileNamesLeftOutHandler) (const String& folder);
} // namespace juce

namespace vesk
{
namespace
{
const char* const fileScheme = "file://";

int hexValue (char c)
{
    if (c >= '0' && c <= '9') return (int) (c - '0');
    if (c >= 'a' && c <= 'f') return (int) (c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return (int) (c - 'A' + 10);
    return -1;
}

// JUCE's directory walk (its checked copy) leaves out names that are not UTF-8 text too, and tells
// of each folder where it did through this handler, set here before anything walks a folder.
[[maybe_unused]] const bool walksReportNamesLeftOut = (juce::fileNamesLeftOutHandler = &reportNamesLeftOut, true);
} // namespace

JUCE_IMPLEMENT_SINGLETON (ListingNotice)

ListingNotice::~ListingNotice()
{
    clearSingletonInstance();
}

juce::String ListingNotice::getText() const
{
    const juce::ScopedLock sl (lock);
    return text;
}

void ListingNotice::post (const juce::String& newText)
{
    {
        const juce::ScopedLock sl (lock);
        text = newText;
    }
    sendChangeMessage();
}

void writeLogLineOncePerPath (const juce::String& path, const juce::String& line)
{
    // The path as it stands: its identity, and its modification and status change times.
    struct stat info {};
    const bool known = ::stat (path.toRawUTF8(), &info) == 0;
    const auto state = std::make_tuple (info.st_dev, info.st_ino, info.st_mtim.tv_sec, info.st_mtim.tv_nsec,
                                        info.st_ctim.tv_sec, info.st_ctim.tv_nsec);
    bool said = false;
    {
        static std::mutex reportedLock;
        static std::map<std::pair<std::string, std::string>, std::decay_t<decltype (state)>> reported;
        const std::lock_guard<std::mutex> sl (reportedLock);
        const auto key = std::make_pair (path.toStdString(), line.toStdString());
        if (const auto found = reported.find (key); known && found != reported.end() && found->second == state)
            said = true;
        else if (known)
        {
            if (reported.size() >= 1000) // such paths are few: a bound, not a cache
                reported.clear();
            reported[key] = state;
        }
    }
    if (! said)
        writeLogLine (line);
}

namespace
{
void reportListing (const juce::String& folder, const juce::String& notice)
{
    writeLogLineOncePerPath (folder, "Quelix: " + notice);

    if (auto* n = ListingNotice::getInstance())
        n->post (notice);
}
} // namespace

void reportNamesLeftOut (const juce::String& folder)
{
    reportListing (folder, "names in " + folder + " that are not UTF-8 text were left out of its listing:"
                           " no file can be opened under such a name.");
}

void reportFolderNotListed (const juce::String& folder, const juce::String& why)
{
    reportListing (folder, "the folder " + folder + " exists but cannot be read: " + why + "; nothing in it is listed.");
}

juce::String savedTextToPath (const juce::String& text)
{
    if (! text.startsWith (fileScheme))
        return text;

    // The escaped text is ASCII; it is read byte by byte from its UTF-8 form (indexing a
    // juce::String walks it from its start at every step).
    const char* escaped = text.toRawUTF8() + std::strlen (fileScheme);
    std::string bytes;
    for (; *escaped != 0; ++escaped)
    {
        auto c = (unsigned char) *escaped;
        if (c == '%')
        {
            const auto high = hexValue (escaped[1]);
            const auto low = high < 0 ? -1 : hexValue (escaped[2]);
            if (low < 0)
                return text;
            c = (unsigned char) (high * 16 + low);
            escaped += 2;
        }
        else if (c > 0x7f)
        {
            return text;
        }

        bytes += (char) c;
    }

    // Only what saving wrote: an absolute path of bytes that are not UTF-8, and no NUL.
    if (bytes.empty() || bytes[0] != '/' || bytes.find ('\0') != std::string::npos
        || findUtf8Fault (bytes.data(), bytes.size()) < 0)
        return text;

    reportIgnored ("the saved path " + text, "its bytes are not UTF-8 text, and no file can be opened under such a name");
    return {};
}

bool isPathTooLong (const juce::String& path, size_t maxBytes)
{
    return path.getNumBytesAsUTF8() > maxBytes;
}

juce::String readSavedPath (const juce::String& text, bool& tooLong, size_t* numBytes)
{
    tooLong = isPathTooLong (text);
    if (numBytes != nullptr)
        *numBytes = text.getNumBytesAsUTF8();
    return tooLong ? juce::String() : savedTextToPath (text);
}

void reportPathTooLong (const juce::String& what, size_t numBytes, int count)
{
    const auto limit = " bytes, and no path to a file is longer than " + juce::String ((int) maxPathBytes) + " bytes";
    reportIgnored (what, count == 1 ? "it is " + juce::String ((juce::int64) numBytes) + limit
                                    : "their paths are longer than any path to a file can be (the longest is "
                                          + juce::String ((juce::int64) numBytes) + limit + ")");
}

juce::StringArray withoutTooLongPaths (const juce::StringArray& paths, const juce::String& noun)
{
    juce::StringArray kept;
    int tooLongCount = 0;
    size_t longest = 0;
    for (const auto& path : paths)
    {
        if (! isPathTooLong (path))
        {
            kept.add (path);
            continue;
        }
        ++tooLongCount;
        longest = std::max (longest, path.getNumBytesAsUTF8());
    }

    if (tooLongCount > 0 && noun.isNotEmpty())
        reportPathTooLong (tooLongCount == 1 ? "a " + noun : juce::String (tooLongCount) + " " + noun + "s", longest,
                           tooLongCount);
    return kept;
}

bool isChosenFileTooLong (const juce::File& chosen)
{
    const auto& path = chosen.getFullPathName();
    if (! isPathTooLong (path))
        return false;

    reportPathTooLong ("the file chosen", path.getNumBytesAsUTF8());
    return true;
}
} // namespace vesk
