/*
 * Defines fsync for the whole program: each call first tells the DiskSyncWatch alive, if any, and
 * then goes to the kernel.
 */
#include "support/DiskSyncs.h"

#include <mutex>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
std::mutex watchLock;
// Only one watch at a time; constructing another replaces it, and destroying either clears it.
DiskSyncWatch* watch = nullptr;
} // namespace

DiskSyncWatch::DiskSyncWatch (std::function<void (int)> callback)
    : onSync (std::move (callback))
{
    const std::lock_guard<std::mutex> lock (watchLock);
    watch = this;
}

DiskSyncWatch::~DiskSyncWatch()
{
    const std::lock_guard<std::mutex> lock (watchLock);
    watch = nullptr;
}

void tellDiskSyncWatch (int fd)
{
    // The lock stays held while the callback runs, so a watch's destructor waits for a running
    // callback; a callback that constructs or destroys a watch would block on this non-recursive
    // mutex.
    const std::lock_guard<std::mutex> lock (watchLock);
    if (watch != nullptr)
        watch->onSync (fd);
}

// Takes the place of the C library's fsync in the whole program.
extern "C" int fsync (int fd)
{
    tellDiskSyncWatch (fd);
    // The system call is made directly, so this definition never calls itself.
    return (int) ::syscall (SYS_fsync, fd);
}
