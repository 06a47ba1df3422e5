#pragma once

#include <functional>

// Sees every fsync the unit-test program makes: the program defines fsync itself (DiskSyncs.cpp),
// passing each call on to the system, so a test can tell what the code under test puts on the
// disk, and when. While one lives, it is told of each call, on the calling thread, before the call
// is passed on.
class DiskSyncWatch
{
public:
    explicit DiskSyncWatch (std::function<void (int fd)> onSync);
    ~DiskSyncWatch();

private:
    std::function<void (int)> onSync;
    friend void tellDiskSyncWatch (int fd);
};
