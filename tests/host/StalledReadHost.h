#pragma once

#include <string>
#include <vector>

// A host of the test program's own, run as a child process with tests/host/interposer's library
// preloaded, so that reads of one sample stall as a share that stopped answering does:
// "--stalled-read-host <format> <sample>" (VST3 or VST2) loads the plug-in, restores a state
// naming the sample, and once a read of it stalls (the overview's scan) writes "stalled", destroys
// the instance and shuts its JUCE down (which unloads the plug-in), writing how long each took and
// whether the reads were still stalled meanwhile, and "unloaded". The test then lets the reads go
// on (the release file); the host waits for the threads that were reading to end, writes
// "threads ended" and ends with exit code 0.
namespace stalled_read_host
{
constexpr const char* option = "--stalled-read-host";

// The child's main, given the arguments after the option.
int run (int argc, char** argv);

inline std::vector<std::string> command (const std::string& format, const std::string& sample)
{
    return { "/proc/self/exe", option, format, sample };
}
} // namespace stalled_read_host
