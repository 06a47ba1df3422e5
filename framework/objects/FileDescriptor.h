#pragma once

#include <juce_core/juce_core.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesk
{
// Closes a file descriptor when it goes.
struct FileDescriptor
{
    int fd = -1;

    FileDescriptor() = default;
    FileDescriptor (const FileDescriptor&) = delete;
    FileDescriptor& operator= (const FileDescriptor&) = delete;
    ~FileDescriptor()
    {
        if (fd >= 0)
            ::close (fd);
    }
};

// Takes an exclusive lock (flock) on the open file, waiting for it when told to, and answers
// whether it was taken and the path still names that file: another program may have removed or
// replaced it before the lock was taken. A file being written under such a lock is told apart
// from one that a write left behind when it was cut off, which no one holds.
inline bool lockWhileNamed (int fd, const juce::String& path, bool wait)
{
    struct stat locked {}, named {};
    return ::flock (fd, LOCK_EX | (wait ? 0 : LOCK_NB)) == 0 && ::fstat (fd, &locked) == 0
        && ::lstat (path.toRawUTF8(), &named) == 0 && named.st_ino == locked.st_ino && named.st_dev == locked.st_dev;
}

// Opens, to remove it, a file that a write cut off left behind: a regular file (a link is not
// followed) that no one holds locked, which it locks, and which the path still names. Answers
// whether it is one.
inline bool holdLeftover (FileDescriptor& file, const juce::String& path)
{
    file.fd = ::open (path.toRawUTF8(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK);
    struct stat opened {};
    return file.fd >= 0 && ::fstat (file.fd, &opened) == 0 && S_ISREG (opened.st_mode) && lockWhileNamed (file.fd, path, false);
}
} // namespace vesk
