/*
 * Replaces flock and write for the whole program. While a FailingCalls lives, a call is checked
 * against the shared Faults state: if the descriptor's path in /proc lies under the chosen folder,
 * the call can fail with a set errno, or the file can be replaced before it is locked, and each
 * such event is counted. The atomic flag is read before any locking, so calls made while no
 * FailingCalls lives go straight to the next definition. All fields of Faults are read and written
 * only under faultsLock.
 */
#include "support/FailingCalls.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <string>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace
{
struct Faults
{
    // The trailing slash keeps "/a/b" from matching a file in "/a/bc".
    std::string folder; // with a slash at its end
    int lockError = 0, writeError = 0;
    bool replaceBeforeLock = false;
    int failedLocks = 0, failedWrites = 0, replaced = 0;
};

std::mutex faultsLock;
Faults faults;
// Whether a FailingCalls lives: every other call goes straight on.
std::atomic<bool> active { false };

// The path the descriptor was opened under, as the system keeps it.
std::string pathOf (int fd)
{
    char path[PATH_MAX] {};
    // readlink does not end the text with a null, so the returned length sets the string's size;
    // an unknown descriptor gives an empty path, which matches no folder.
    const auto length = ::readlink (("/proc/self/fd/" + std::to_string (fd)).c_str(), path, sizeof (path) - 1);
    return length > 0 ? std::string (path, (size_t) length) : std::string();
}

bool isInFolder (const std::string& path)
{
    // An empty folder, as left by the destructor, matches nothing.
    return ! faults.folder.empty() && path.compare (0, faults.folder.size(), faults.folder) == 0;
}

template <typename Function>
Function next (const char* name)
{
    // The next definition: the sanitizers' wrappers where they have one, else the C library's.
    return reinterpret_cast<Function> (::dlsym (RTLD_NEXT, name));
}
} // namespace

FailingCalls::FailingCalls (const juce::File& folder)
{
    // The /proc links name resolved paths, so the folder is resolved too; if it can't be resolved,
    // the name is used as given.
    char* real = ::realpath (folder.getFullPathName().toRawUTF8(), nullptr);
    const std::lock_guard<std::mutex> lock (faultsLock);
    // Clears all faults and counts from any earlier FailingCalls.
    faults = {};
    faults.folder = std::string (real != nullptr ? real : folder.getFullPathName().toRawUTF8()) + "/";
    std::free (real);
    active = true;
}

FailingCalls::~FailingCalls()
{
    const std::lock_guard<std::mutex> lock (faultsLock);
    // Cleared first, so calls in flight stop consulting the faults.
    active = false;
    faults = {};
}

void FailingCalls::failLocks (int error)
{
    const std::lock_guard<std::mutex> lock (faultsLock);
    faults.lockError = error;
}

void FailingCalls::failWrites (int error)
{
    const std::lock_guard<std::mutex> lock (faultsLock);
    faults.writeError = error;
}

void FailingCalls::replaceBeforeNextLock()
{
    const std::lock_guard<std::mutex> lock (faultsLock);
    faults.replaceBeforeLock = true;
}

int FailingCalls::getFailedLocks() const
{
    const std::lock_guard<std::mutex> lock (faultsLock);
    return faults.failedLocks;
}

int FailingCalls::getFailedWrites() const
{
    const std::lock_guard<std::mutex> lock (faultsLock);
    return faults.failedWrites;
}

int FailingCalls::getReplacedFiles() const
{
    const std::lock_guard<std::mutex> lock (faultsLock);
    return faults.replaced;
}

// Take the place of the C library's calls in the whole program.
extern "C" int flock (int fd, int operation)
{
    // Looked up once per process, on the first call.
    static const auto passOn = next<int (*) (int, int)> ("flock");
    if (active)
    {
        // Finding the path and replacing the file can change errno; it is put back before the call
        // is passed on.
        const auto saved = errno;
        const std::lock_guard<std::mutex> lock (faultsLock);
        if (const auto path = pathOf (fd); isInFolder (path))
        {
            if (faults.replaceBeforeLock)
            {
                // Happens once per request.
                faults.replaceBeforeLock = false;
                ::unlink (path.c_str());
                // O_EXCL makes sure a new file is created, while the descriptor being locked still
                // points to the old, unlinked one. So the lock falls on a file that no longer has
                // that name.
                const int made = ::open (path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
                if (made >= 0)
                {
                    ::close (made);
                    // Counted only when the new file was actually created.
                    ++faults.replaced;
                }
            }
            if (faults.lockError != 0)
            {
                ++faults.failedLocks;
                errno = faults.lockError;
                // The real flock is never reached, so no lock is taken.
                return -1;
            }
        }
        errno = saved;
    }
    return passOn (fd, operation);
}

extern "C" ssize_t write (int fd, const void* buffer, size_t count)
{
    static const auto passOn = next<ssize_t (*) (int, const void*, size_t)> ("write");
    if (active)
    {
        const auto saved = errno;
        const std::lock_guard<std::mutex> lock (faultsLock);
        // The path is looked up only when writes are set to fail, so unaffected writes skip the
        // readlink.
        if (faults.writeError != 0 && isInFolder (pathOf (fd)))
        {
            ++faults.failedWrites;
            errno = faults.writeError;
            return -1;
        }
        errno = saved;
    }
    return passOn (fd, buffer, count);
}
