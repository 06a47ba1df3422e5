#include "instrument/files/RegularFile.h"

#include <juce_cryptography/juce_cryptography.h>

#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

namespace vesk
{
bool isRegularFile (const juce::File& file)
{
    if (file.getFullPathName().isEmpty())
        return false;

    struct stat info {};
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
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

namespace
{
// Reads through another stream until asked to stop; then it reads as ended.
class StoppableInput : public juce::InputStream
{
public:
    StoppableInput (juce::InputStream& in, const std::function<bool()>& stop) : source (in), shouldStop (stop) {}

    juce::int64 getTotalLength() override { return source.getTotalLength(); }
    bool isExhausted() override { return stopped || source.isExhausted(); }
    juce::int64 getPosition() override { return source.getPosition(); }
    bool setPosition (juce::int64 position) override { return source.setPosition (position); }

    int read (void* dest, int numBytes) override
    {
        stopped = stopped || (shouldStop && shouldStop());
        return stopped ? 0 : source.read (dest, numBytes);
    }

    bool stopped = false;

private:
    juce::InputStream& source;
    const std::function<bool()>& shouldStop;
};
} // namespace

juce::String md5OfRegularFile (const juce::File& file, const std::function<bool()>& shouldStop)
{
    if (! isRegularFile (file))
        return {};

    juce::FileInputStream stream (file);
    if (! stream.openedOk())
        return {};

    // The digest reads a few hundred bytes at a time; the buffer makes those reads large.
    juce::BufferedInputStream buffered (stream, 65536);
    StoppableInput stoppable (buffered, shouldStop);
    const juce::MD5 digest (stoppable);

    // A read error or a stop ends the stream early, which would digest part of the file.
    if (stream.getStatus().failed() || stoppable.stopped)
        return {};

    return digest.toHexString();
}
} // namespace vesk
