#include "framework/objects/LockSource.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vesk
{
namespace
{
// Made when the program is loaded, so no instance races another to create it.
juce::CriticalSection defaultLock;
} // namespace

juce::CriticalSection& LockSource::getLock (juce::Component* c)
{
    if (c != nullptr)
        if (auto* source = c->findParentComponentOfClass<LockSource>())
            return source->getLock();

    return defaultLock;
}

juce::CriticalSection& LockSource::getDefaultLock()
{
    return defaultLock;
}
} // namespace vesk
