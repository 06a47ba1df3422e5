#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace vesk
{
// While it lives, an interrupt (SIGINT, Ctrl+C in a terminal) or a request to end (SIGTERM, as a
// session or a service manager sends) asks the program to quit on the message thread, where
// onSignal runs, so that it ends as when its window is closed: the person's state kept first. The
// handler only writes a byte to a pipe that the message loop watches, which is safe at any point
// a signal may come. It handles the first of each: the same signal sent again, while the program
// takes its time to end, ends it as the system does by default. Destroying it restores the
// handlers it replaced (JUCE's own for Ctrl+C). One at a time in a process, made and destroyed on
// the message thread.
class QuitSignals
{
public:
    explicit QuitSignals (std::function<void()> onSignal);
    ~QuitSignals();

private:
    std::function<void()> onSignal;
    int readEnd = -1;

    JUCE_DECLARE_NON_COPYABLE (QuitSignals)
};
} // namespace vesk
