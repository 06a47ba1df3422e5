#pragma once

#include <juce_core/juce_core.h>

#include <malloc.h>

// The process's memory as the memory benchmarks count it.
namespace bench
{
// The resident set in bytes, as the kernel reports it ("VmRSS" in /proc/self/status).
inline double residentBytes()
{
    const auto status = juce::File ("/proc/self/status").loadFileAsString();
    const auto line = status.fromFirstOccurrenceOf ("VmRSS:", false, false).upToFirstOccurrenceOf ("\n", false, false);
    return (double) line.trim().getLargeIntValue() * 1024.0; // the figure is in kB
}

// Bytes the heap has handed out and not had back, mapped blocks included.
inline double heapBytes()
{
    const auto info = mallinfo2();
    return static_cast<double> (info.uordblks + info.hblkhd);
}
} // namespace bench
