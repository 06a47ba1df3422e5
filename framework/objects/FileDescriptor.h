#pragma once

#include <juce_core/juce_core.h>

#include <cerrno>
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

// Whether the path still names the open file (a link at the path is not followed).
inline bool isNamedBy (int fd, const juce::String& path)
{
    struct stat opened {}, named {};
    return ::fstat (fd, &opened) == 0 && ::lstat (path.toRawUTF8(), &named) == 0 && named.st_ino == opened.st_ino
        && named.st_dev == opened.st_dev;
}

// Whether a lock failed because the file system takes none at all (NFS without its lock daemon,
// some FUSE file systems), not because another holds it.
inline bool locksAreRefused (int error)
{
    return error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS;
}

// Takes an exclusive lock (flock) on the open file, waiting for it when told to, and answers
// whether it was taken and the path still names that file: another program may have removed or
// replaced it before the lock was taken. A file being written under such a lock is told apart
// from one that a write left behind when it was cut off, which no one holds. When the lock is not
// taken, errno says why (EWOULDBLOCK: another holds it; see locksAreRefused); when the path names
// another file or none, it is ENOENT.
inline bool lockWhileNamed (int fd, const juce::String& path, bool wait)
{
    int locked;
    while ((locked = ::flock (fd, LOCK_EX | (wait ? 0 : LOCK_NB))) != 0 && errno == EINTR)
    {
    }
    if (locked != 0)
        return false;
    if (isNamedBy (fd, path))
        return true;
    errno = ENOENT;
    return false;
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
