#include "framework/objects/BoundedFile.h"

#include <sys/stat.h>

namespace vesk
{
bool readBoundedTextFile (const juce::File& file, juce::int64 maxBytes, juce::String& text)
{
    juce::MemoryBlock bytes;
    if (! readBoundedFile (file, maxBytes, bytes))
        return false;

    text = juce::String::createStringFromData (bytes.getData(), (int) bytes.getSize());
    return true;
}

bool readBoundedFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& bytes)
{
    const auto path = file.getFullPathName();
    struct stat info {};
    if (path.isEmpty() || ::stat (path.toRawUTF8(), &info) != 0)
        return false;

    if (! S_ISREG (info.st_mode))
    {
        reportIgnored (path, "it is not a regular file");
        return false;
    }
    if (info.st_size > maxBytes)
    {
        reportIgnored (path, "it is larger than " + juce::String (maxBytes) + " bytes");
        return false;
    }

    juce::FileInputStream in (file);
    if (! in.openedOk())
    {
        reportIgnored (path, "it cannot be opened for reading");
        return false;
    }
    // Never more than the limit, even if the file grew after it was checked.
    bytes.reset();
    in.readIntoMemoryBlock (bytes, (ssize_t) maxBytes);
    return true;
}

void reportIgnored (const juce::String& what, const juce::String& why)
{
    juce::Logger::writeToLog ("Quelix: " + what + " was ignored: " + why + ".");
}
} // namespace vesk
