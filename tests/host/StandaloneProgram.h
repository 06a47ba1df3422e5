#pragma once

#include "XScreen.h"

#include "tests/support/HangWatchdog.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <set>
#include <vector>

// How the program is asked to close.
enum class CloseRequest
{
    // As a window manager's close button does, once.
    plain,
    // The same, sent after the server has served the test alone for longer than the program
    // goes between its periodic round trips (JUCE checks its windows' state under every two
    // seconds): the program waits in one for its reply and reads the request while it waits.
    // Nothing else reaches the program afterwards, and it must end within two seconds.
    whileTheProgramWaitsForTheServer,
};

// Starts the stand-alone program, waits until its window has drawn, and closes the window as a
// user would; empty when the program started, showed its window and ended with code 0, else
// what went wrong. The program's settings come from the current HOME. What it writes to
// standard error, its log lines among it, goes to log when one is given.
inline juce::String startAndClose (CloseRequest how = CloseRequest::plain, const juce::File& log = {})
{
    juce::ChildProcess program;
    // Its output is not read: a program that writes more than a pipe holds (the sound system's
    // complaints about missing cards) would stall.
    // Started through this program, which lets a hung test's watchdog read the program's stacks;
    // with a log file given, through a shell that sends the program's standard error there.
    juce::StringArray command { "/proc/self/exe", vesk::test::execAllowingStackReadingOption };
    if (log == juce::File())
        command.add (QUELIX_STANDALONE);
    else
        command.addArray ({ "/bin/sh", "-c", "exec \"$0\" 2>\"$1\"", QUELIX_STANDALONE, log.getFullPathName() });
    if (! program.start (command, 0))
        return "the program did not start";

    // Every wait ends as soon as its condition holds; the limits are for a busy machine.
    const auto waitFor = [&program] (int timeoutMs, const std::function<bool()>& condition) {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (! condition() && program.isRunning() && juce::Time::getMillisecondCounter() < end)
            juce::Thread::sleep (20);
    };

    unsigned long window = 0;
    waitFor (120000, [&] { return (window = xscreen::findWindowNamed ("Quelix")) != 0; });
    if (window == 0)
    {
        if (! program.isRunning())
            return "the program ended early";
        // Not left running: it would go on using the settings the next start is given.
        program.kill();
        return "no window appeared";
    }

    // The window has drawn once it shows more than a few colours.
    bool drawn = false;
    waitFor (20000, [&] {
        std::vector<std::uint32_t> pixels;
        drawn = xscreen::captureWindow (window, pixels) && std::set<std::uint32_t> (pixels.begin(), pixels.end()).size() > 4;
        return drawn;
    });
    if (! program.isRunning())
        return "the program ended with its window shown";
    if (! drawn)
        return "the window drew nothing";
    const bool requested = how == CloseRequest::plain ? xscreen::requestClose (window)
                                                      : xscreen::requestCloseWhileServerHeld (window, 2500);
    if (! requested || ! program.waitForProcessToFinish (how == CloseRequest::plain ? 60000 : 2000))
    {
        // Not left running: its window would be the one the next start finds.
        program.kill();
        return "the program did not end";
    }
    return program.getExitCode() == 0 ? juce::String() : "the program ended with code " + juce::String (program.getExitCode());
}
