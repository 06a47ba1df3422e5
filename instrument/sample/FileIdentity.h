#pragma once

#include <juce_core/juce_core.h>

#include <optional>

#include <sys/stat.h>

namespace vesk
{
// What identifies a file's content as it stands: the file itself (its device and inode), its
// size and the time it was last written, to the nanosecond. A file written over in place has
// another size or time, and one renamed over the path another inode.
struct FileIdentity
{
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    juce::int64 modified = 0;

    bool operator== (const FileIdentity& other) const
    {
        return device == other.device && inode == other.inode && size == other.size && modified == other.modified;
    }
    bool operator!= (const FileIdentity& other) const { return ! operator== (other); }

    // The identity of what the path names now (its symbolic links followed); none when nothing
    // is there.
    static std::optional<FileIdentity> of (const juce::File& file)
    {
        struct stat info {};
        if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
            return std::nullopt;
        return FileIdentity { info.st_dev, info.st_ino, info.st_size,
                              (juce::int64) info.st_mtim.tv_sec * 1000000000 + info.st_mtim.tv_nsec };
    }
};
} // namespace vesk
