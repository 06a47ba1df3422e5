#include "framework/objects/BoundedFile.h"

#include "framework/objects/Utf8Text.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesk
{
namespace
{
// Closes a file descriptor when it goes.
struct Descriptor
{
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close (fd);
    }
};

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

bool readBoundedTextFile (const juce::File& file, juce::int64 maxBytes, juce::String& text)
{
    juce::MemoryBlock bytes;
    if (! readBoundedFile (file, maxBytes, bytes))
        return false;

    juce::String why;
    if (! decodeUtf8Text (bytes.getData(), bytes.getSize(), text, &why))
    {
        reportIgnored (file.getFullPathName(), why);
        return false;
    }
    return true;
}

bool readBoundedFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& bytes)
{
    const auto path = file.getFullPathName();
    if (path.isEmpty())
        return false;

    // Opened first, without blocking (a FIFO would wait for a writer), and then what was opened
    // is checked: a look at the path before opening it could be answered by another file than
    // the one opened.
    Descriptor in;
    in.fd = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (in.fd < 0 && (errno == ENOENT || errno == ENOTDIR))
        return false;

    struct stat info {};
    const auto why = in.fd < 0 || ::fstat (in.fd, &info) != 0 ? juce::String ("it cannot be opened for reading")
                                                               : findFileRefusal (info, maxBytes);
    if (why.isNotEmpty())
    {
        reportIgnored (path, why);
        return false;
    }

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
        {
            reportIgnored (path, "it could not be read");
            return false;
        }
        if (n == 0)
            break;
        got += (size_t) n;
    }
    bytes.setSize (got, false);
    return true;
}

juce::String escapeControlCharacters (const juce::String& text)
{
    juce::MemoryOutputStream shown;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (c == '\\')
            shown << "\\\\";
        else if (c < 0x20 || (c >= 0x7f && c <= 0x9f))
            shown << "\\x" << juce::String::toHexString ((int) c).paddedLeft ('0', 2);
        else
            shown.appendUTF8Char (c);
    }
    return shown.toUTF8();
}

void writeLogLine (const juce::String& line)
{
    juce::Logger::writeToLog (escapeControlCharacters (line));
}

void reportIgnored (const juce::String& what, const juce::String& why)
{
    writeLogLine ("Quelix: " + what + " was ignored: " + why + ".");
}
} // namespace vesk
