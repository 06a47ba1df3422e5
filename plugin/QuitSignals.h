#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace vesk
{
// While it lives, an interrupt (SIGINT, Ctrl+C in a terminal), a request to end (SIGTERM, as a
// session or a service manager sends) or a hang-up (SIGHUP: the terminal that started the program
// closed, or the login session ended) asks the program to quit on the message thread, where
// onSignal runs, so that it ends as when its window is closed: the person's state kept first. The
// handler only writes a byte to a pipe that the message loop watches, which is safe at any point
// a signal may come.
//
// A second signal (Ctrl+C pressed again while the program ends) ends the program at once by that
// signal, as the system does by default, but never before the state is kept: one that comes
// earlier waits for stateKept(), and the program ends there. Destroying it restores the handlers
// it replaced (JUCE's own for Ctrl+C). One at a time in a process, made and destroyed on the
// message thread.
class QuitSignals
{
public:
    explicit QuitSignals (std::function<void()> onSignal);
    ~QuitSignals();

    // Called once the person's state is on the disk: a second signal that came meanwhile ends the
    // program here, and one that comes later ends it at once.
    void stateKept();

private:
    std::function<void()> onSignal;
    int readEnd = -1;

    JUCE_DECLARE_NON_COPYABLE (QuitSignals)
};
} // namespace vesk
