/*
 * Reads a text file only when it is a regular file no larger than a byte limit, logging why any
 * other file was refused, and decodes its bytes as a string. reportIgnored writes the shared log
 * line for refused inputs.
 */
#include "frame/BoundedFile.h"

#include <sys/stat.h>

namespace vesk
{
bool readBoundedTextFile (const juce::File& file, juce::int64 maxBytes, juce::String& text)
{
    const auto path = file.getFullPathName();
    struct stat info {};
    // An empty path or a failed stat returns false without a log line.
    if (path.isEmpty() || ::stat (path.toRawUTF8(), &info) != 0)
        return false;

    if (! S_ISREG (info.st_mode))
    {
        reportIgnored (path, "it is not a regular file");
        return false;
    }
    // The size is checked before the file is opened, so an oversized file is never read.
    if (info.st_size > maxBytes)
    {
        reportIgnored (path, "it is larger than " + juce::String (maxBytes) + " bytes");
        return false;
    }

    juce::MemoryBlock bytes;
    {
        juce::FileInputStream in (file);
        if (! in.openedOk())
        {
            reportIgnored (path, "it cannot be opened for reading");
            return false;
        }
        // Never more than the limit, even if the file grew after it was checked.
        in.readIntoMemoryBlock (bytes, (ssize_t) maxBytes);
    }

    // The returned text is written only on success, so on failure the caller's string is
    // unchanged.
    text = juce::String::createStringFromData (bytes.getData(), (int) bytes.getSize());
    return true;
}

void reportIgnored (const juce::String& what, const juce::String& why)
{
    juce::Logger::writeToLog ("Quelix: " + what + " was ignored: " + why + ".");
}
} // namespace vesk
