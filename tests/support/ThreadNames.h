#pragma once

#include <juce_core/juce_core.h>

namespace vesk::test
{
// How many of the process's threads have the name (as the system shows it: 15 bytes at most).
inline int threadsNamed (const juce::String& name)
{
    int count = 0;
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        if (task.getChildFile ("comm").loadFileAsString().trim() == name)
            ++count;
    return count;
}
} // namespace vesk::test
