#include "instrument/files/RegularFile.h"

#include "framework/objects/BoundedFile.h"
#include "framework/objects/FileDescriptor.h"
#include "framework/objects/SavedPath.h"

#include <juce_cryptography/juce_cryptography.h>

#include <cerrno>
#include <mutex>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

namespace vesk
{
bool isRegularFile (const juce::File& file)
{
    return sizeOfRegularFile (file) >= 0;
}

juce::int64 sizeOfRegularFile (const juce::File& file)
{
    if (file.getFullPathName().isEmpty())
        return -1;

    struct stat info {};
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode))
        return -1;
    return (juce::int64) info.st_size;
}

juce::String whyNotRegularFile (const juce::File& file)
{
    const auto path = file.getFullPathName();
    struct stat info {};
    if (path.isEmpty() || ::stat (path.toRawUTF8(), &info) != 0)
    {
        // A name that was not UTF-8, or that held a NUL, reaches us with those bytes replaced by
        // U+FFFD, and names no file.
        if (path.containsChar (0xfffd))
            return "no file has this name: a name that held a NUL or bytes that are not UTF-8 names none";
        return "it does not exist";
    }

    if (S_ISREG (info.st_mode))
        return {};
    if (S_ISDIR (info.st_mode))
        return "it is a folder, not a file";
    if (S_ISFIFO (info.st_mode))
        return "it is a named pipe, not a file";
    if (S_ISCHR (info.st_mode) || S_ISBLK (info.st_mode))
        return "it is a device, not a file";
    return "it is not a regular file";
}

bool isReadableRegularFile (const juce::File& file)
{
    if (! isRegularFile (file))
        return false;

    // Opening is the one true test: permissions, ACLs and the process's effective ids all count.
    const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close (fd);
    return true;
}

juce::String whyUnreadable (const juce::File& file)
{
    if (! isRegularFile (file))
        return {};

    const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return "exists but cannot be read: " + describeSystemError (errno);
    ::close (fd);
    return {};
}

void reportUnreadable (const juce::File& file, const juce::String& why)
{
    writeLogLineOncePerPath (file.getFullPathName(), "Quelix: \"" + file.getFullPathName() + "\" " + why + ".");
}

namespace
{
std::mutex openerLock;
std::shared_ptr<const FileStreamOpener> opener;
} // namespace

void setFileStreamOpener (FileStreamOpener newOpener)
{
    auto replacement = newOpener ? std::make_shared<const FileStreamOpener> (std::move (newOpener)) : nullptr;
    const std::lock_guard<std::mutex> lock (openerLock);
    opener = std::move (replacement);
}

std::unique_ptr<juce::InputStream> openStreamInPlaceOf (const juce::File& file)
{
    std::shared_ptr<const FileStreamOpener> current;
    {
        const std::lock_guard<std::mutex> lock (openerLock);
        current = opener;
    }
    return current != nullptr ? (*current) (file) : nullptr;
}

namespace
{
// Reads an open file (or the stream put in its place) through a buffer of its own, at most a
// given number of bytes, asking between reads whether to stop; a read error, or a stop, reads as
// the end.
class BoundedDescriptorInput : public juce::InputStream
{
public:
    BoundedDescriptorInput (int descriptor, juce::int64 bytesToRead, const std::function<bool()>& stop,
                            juce::InputStream* inPlaceOfFile = nullptr)
        : fd (descriptor), length (bytesToRead), shouldStop (stop), stream (inPlaceOfFile)
    {
    }

    juce::int64 getTotalLength() override { return length; }
    bool isExhausted() override { return position >= length || failed || stopped; }
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64) override { return false; }

    int read (void* dest, int numBytes) override
    {
        int copied = 0;
        while (copied < numBytes && ! isExhausted())
        {
            if (bufferStart == bufferEnd && ! fill())
                break;

            const auto n = juce::jmin (numBytes - copied, bufferEnd - bufferStart);
            std::memcpy (static_cast<char*> (dest) + copied, buffer.getData() + bufferStart, (size_t) n);
            bufferStart += n;
            copied += n;
            position += n;
        }
        return copied;
    }

    bool failed = false, stopped = false;

private:
    bool fill()
    {
        if (shouldStop && shouldStop())
        {
            stopped = true;
            return false;
        }

        const auto wanted = (size_t) juce::jmin ((juce::int64) bufferSize, length - position);
        for (;;)
        {
            const auto n = stream != nullptr ? (ssize_t) stream->read (buffer.getData(), (int) wanted)
                                             : ::read (fd, buffer.getData(), wanted);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
            {
                // An error, or a file that ended before the size it had when opened.
                failed = true;
                return false;
            }
            bufferStart = 0;
            bufferEnd = (int) n;
            return true;
        }
    }

    static constexpr int bufferSize = 1 << 16;
    int fd;
    juce::int64 length, position = 0;
    const std::function<bool()>& shouldStop;
    juce::InputStream* stream;
    juce::HeapBlock<char> buffer { (size_t) bufferSize };
    int bufferStart = 0, bufferEnd = 0;
};

} // namespace

namespace
{
// The content of size bytes read from the file (or the stream in its place).
FileContent digestOf (int fd, juce::int64 size, const std::function<bool()>& shouldStop, juce::InputStream* stream = nullptr)
{
    if (size < 0)
        return {};

    BoundedDescriptorInput input (fd, size, shouldStop, stream);
    const juce::MD5 digest (input, size);

    // A read error, a file cut short or a stop would digest part of the file.
    if (input.failed || input.stopped || input.getPosition() != size)
        return {};

    return { digest.toHexString(), size };
}
} // namespace

FileContent contentOfRegularFile (const juce::File& file, const std::function<bool()>& shouldStop)
{
    const auto path = file.getFullPathName();
    if (path.isEmpty())
        return {};

    if (auto stream = openStreamInPlaceOf (file))
        return digestOf (-1, stream->getTotalLength(), shouldStop, stream.get());

    // Opened without blocking (a FIFO would wait for a writer), then what was opened is checked.
    FileDescriptor in;
    in.fd = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    struct stat info {};
    if (in.fd < 0 || ::fstat (in.fd, &info) != 0 || ! S_ISREG (info.st_mode))
        return {};

    return digestOf (in.fd, (juce::int64) info.st_size, shouldStop);
}

juce::String md5OfRegularFile (const juce::File& file, const std::function<bool()>& shouldStop)
{
    return contentOfRegularFile (file, shouldStop).md5;
}

ContentMatch compareContent (const juce::File& file, const FileContent& wanted, const std::function<bool()>& shouldStop)
{
    const auto size = sizeOfRegularFile (file);
    if (size < 0)
        return ContentMatch::notRegular;
    if (wanted.size >= 0 && size != wanted.size)
        return ContentMatch::otherSize;

    bool stopped = false;
    const auto content = contentOfRegularFile (file, [&] { return stopped = shouldStop && shouldStop(); });
    if (stopped)
        return ContentMatch::stopped;
    if (! content.isKnown())
        return ContentMatch::unreadable;
    if (wanted.size >= 0 && content.size != wanted.size)
        return ContentMatch::otherSize;
    return content.md5 == wanted.md5 ? ContentMatch::same : ContentMatch::otherContent;
}
} // namespace vesk
