#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace juce
{
// JUCE's own step of its message loop (Linux), used to deliver queued messages in tests.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace vesk::test
{
// Delivers queued messages (timers included) until the condition holds or the time is up. The
// default limit is generous: it is only reached when something is wrong, and a busy two-core
// machine running a sanitizer build can take seconds to show a window.
inline bool pumpUntil (std::function<bool()> condition, int timeoutMs = 20000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }
    return true;
}

// Delivers the messages queued now.
inline void pumpPending()
{
    while (juce::dispatchNextMessageOnSystemQueue (true)) {}
}
} // namespace vesk::test
