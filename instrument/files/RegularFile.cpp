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

juce::String md5OfRegularFile (const juce::File& file)
{
    if (! isRegularFile (file))
        return {};

    juce::FileInputStream stream (file);
    if (! stream.openedOk())
        return {};

    // The digest reads a few hundred bytes at a time; the buffer makes those reads large.
    juce::BufferedInputStream buffered (stream, 65536);
    const juce::MD5 digest (buffered);

    // A read error ends the stream early, which would digest part of the file.
    if (stream.getStatus().failed())
        return {};

    return digest.toHexString();
}
} // namespace vesk
