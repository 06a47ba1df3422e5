#include "framework/objects/BoundedFile.h"

#include "framework/objects/AsciiNames.h"
#include "framework/objects/FileDescriptor.h"
#include "framework/objects/Utf8Text.h"

#include <cerrno>
#include <cstring>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesk
{
namespace
{
// Why a file of these properties is not read, or an empty text.
juce::String findFileRefusal (const struct stat& info, juce::int64 maxBytes)
{
    if (! S_ISREG (info.st_mode))
        return "it is not a regular file";
    if (info.st_size > maxBytes)
        return "it is larger than " + juce::String (maxBytes) + " bytes";
    return {};
}
} // namespace

bool readBoundedTextFile (const juce::File& file, juce::int64 maxBytes, juce::String& text, juce::String* whyNotRead)
{
    juce::MemoryBlock bytes;
    if (! readBoundedFile (file, maxBytes, bytes, whyNotRead))
        return false;

    juce::String why;
    if (! decodeUtf8Text (bytes.getData(), bytes.getSize(), text, &why))
    {
        if (whyNotRead != nullptr)
            *whyNotRead = why;
        else
            reportIgnored (file.getFullPathName(), why);
        return false;
    }
    return true;
}

bool readBoundedFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& bytes, juce::String* whyNotRead)
{
    const auto notRead = [&file, whyNotRead] (const juce::String& why) {
        if (whyNotRead != nullptr)
            *whyNotRead = why;
        else
            reportIgnored (file.getFullPathName(), why);
        return false;
    };

    const auto path = file.getFullPathName();
    if (path.isEmpty())
        return false;

    // Opened first, without blocking (a FIFO would wait for a writer), and then what was opened
    // is checked: a look at the path before opening it could be answered by another file than
    // the one opened.
    FileDescriptor in;
    in.fd = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (in.fd < 0 && (errno == ENOENT || errno == ENOTDIR))
        return false;

    struct stat info {};
    const auto why = in.fd < 0 || ::fstat (in.fd, &info) != 0 ? juce::String ("it cannot be opened for reading")
                                                               : findFileRefusal (info, maxBytes);
    if (why.isNotEmpty())
        return notRead (why);

    // Never more than the limit, even if the file grew after it was checked.
    bytes.setSize ((size_t) info.st_size, false);
    size_t got = 0;
    for (;;)
    {
        if (got == bytes.getSize())
        {
            if ((juce::int64) got >= maxBytes)
                break;
            bytes.setSize ((size_t) juce::jmin (maxBytes, (juce::int64) got + 65536), false);
        }
        const auto n = ::read (in.fd, static_cast<char*> (bytes.getData()) + got, bytes.getSize() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return notRead ("it could not be read");
        if (n == 0)
            break;
        got += (size_t) n;
    }
    bytes.setSize (got, false);
    return true;
}

namespace
{
// The characters a log line shows escaped beyond the C0 and C1 controls: the line and paragraph
// separators, which break lines in some viewers, and the format characters, which are invisible:
// the bidirectional controls reorder the text around them (U+202E shows what follows backwards),
// zero-width characters and tags hide text, joiners and shapers change what is shown.
bool isInvisibleFormatCharacter (juce::juce_wchar c)
{
    static constexpr std::pair<juce::juce_wchar, juce::juce_wchar> ranges[] = {
        { 0xad, 0xad },       { 0x600, 0x605 },     { 0x61c, 0x61c },     { 0x6dd, 0x6dd },
        { 0x70f, 0x70f },     { 0x890, 0x891 },     { 0x8e2, 0x8e2 },     { 0x180e, 0x180e },
        { 0x200b, 0x200f },   { 0x2028, 0x202e },   { 0x2060, 0x2064 },   { 0x2066, 0x206f },
        { 0xfeff, 0xfeff },   { 0xfff9, 0xfffb },   { 0x110bd, 0x110bd }, { 0x110cd, 0x110cd },
        { 0x13430, 0x1343f }, { 0x1bca0, 0x1bca3 }, { 0x1d173, 0x1d17a }, { 0xe0001, 0xe0001 },
        { 0xe0020, 0xe007f },
    };
    for (const auto& [first, last] : ranges)
        if (c >= first && c <= last)
            return true;
    return false;
}

// The text whole when it holds at most limit characters, else its first limit characters, "..."
// and how many it held. Only the prefix is copied.
juce::String cutToPrefix (const juce::String& text, int limit)
{
    auto end = text.getCharPointer();
    for (int i = 0; i < limit && ! end.isEmpty(); ++i)
        ++end;
    if (end.isEmpty())
        return text;
    return juce::String (text.getCharPointer(), end) + "... (" + juce::String (text.length()) + " characters)";
}
} // namespace

juce::String quoteForLog (const juce::String& text)
{
    return cutToPrefix (text, maxQuotedLength);
}

juce::String escapeControlCharacters (const juce::String& text)
{
    juce::MemoryOutputStream shown;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        const auto hex = [c] (int digits) { return juce::String::toHexString ((int) c).paddedLeft ('0', digits); };
        if (c == '\\')
            shown << "\\\\";
        else if (c < 0x20 || (c >= 0x7f && c <= 0x9f) || isInvisibleFormatCharacter (c))
            shown << (c < 0x100 ? "\\x" + hex (2) : c < 0x10000 ? "\\u" + hex (4) : "\\U" + hex (8));
        else
            shown.appendUTF8Char (c);
    }
    return shown.toUTF8();
}

void writeLogLine (const juce::String& line)
{
    juce::Logger::writeToLog (escapeControlCharacters (cutToPrefix (line, maxLogLineLength)));
}

juce::String describeSystemError (int errorNumber)
{
    const char* description = ::strerrordesc_np (errorNumber);
    if (description == nullptr)
        return "error " + juce::String (errorNumber);

    auto text = juce::String::fromUTF8 (description);
    return ascii::toLowerCase (text.substring (0, 1)) + text.substring (1);
}

void reportIgnored (const juce::String& what, const juce::String& why)
{
    writeLogLine ("Quelix: " + quoteForLog (what) + " was ignored: " + why + ".");
}
} // namespace vesk
