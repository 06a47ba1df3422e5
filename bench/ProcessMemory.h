#pragma once

#include <juce_core/juce_core.h>

#include <malloc.h>

// The process's memory as the memory benchmarks count it.
namespace bench
{
// A figure of /proc/self/status in bytes.
inline double statusBytes (const char* name)
{
    const auto status = juce::File ("/proc/self/status").loadFileAsString();
    const auto line = status.fromFirstOccurrenceOf (name, false, false).upToFirstOccurrenceOf ("\n", false, false);
    return (double) line.trim().getLargeIntValue() * 1024.0; // the figure is in kB
}

// The resident set in bytes, as the kernel reports it.
inline double residentBytes()
{
    return statusBytes ("VmRSS:");
}

// The share of the resident set that is not pages of files (the code of libraries among them).
inline double residentAnonymousBytes()
{
    return statusBytes ("RssAnon:");
}

// Bytes the heap has handed out and not had back, mapped blocks included.
inline double heapBytes()
{
    const auto info = mallinfo2();
    return static_cast<double> (info.uordblks + info.hblkhd);
}
} // namespace bench
