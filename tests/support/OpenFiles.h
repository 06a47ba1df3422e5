#pragma once

#include <juce_core/juce_core.h>

#include <sys/resource.h>

namespace vesk::test
{
// The files (descriptors) the process holds open now.
inline int countOpenFiles()
{
    return juce::File ("/proc/self/fd").getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles);
}

// Lowers the process's soft limit of open files while it lives (as a desktop's 1,024 does, lower
// still so that a test reaches it soon), and puts the old one back after.
class OpenFileLimit
{
public:
    explicit OpenFileLimit (rlim_t limit)
    {
        if (::getrlimit (RLIMIT_NOFILE, &saved) != 0)
            return;
        rlimit lower = saved;
        lower.rlim_cur = juce::jmin (limit, saved.rlim_cur);
        lowered = ::setrlimit (RLIMIT_NOFILE, &lower) == 0;
    }

    ~OpenFileLimit()
    {
        if (lowered)
            ::setrlimit (RLIMIT_NOFILE, &saved);
    }

    bool isLowered() const { return lowered; }

private:
    rlimit saved {};
    bool lowered = false;
};
} // namespace vesk::test
