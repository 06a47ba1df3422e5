#pragma once

#include <juce_core/juce_core.h>

#include <fstream>
#include <string>

namespace vesk::test
{
// A count the system keeps of the reads and writes of this process ("/proc/self/io") or of the
// calling thread ("/proc/thread-self/io"): "rchar:" the bytes read through read and its kin,
// "syscr:" the read calls made. -1 when the system does not say.
inline juce::int64 ioCount (const char* file, const std::string& field)
{
    std::ifstream io (file);
    std::string key;
    juce::int64 value = 0;
    while (io >> key >> value)
        if (key == field)
            return value;
    return -1;
}
} // namespace vesk::test
