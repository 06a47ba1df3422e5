#pragma once

#include "XScreen.h"

#include "tests/support/HangWatchdog.h"
#include "tests/support/SpawnedProcess.h"

#include <juce_core/juce_core.h>

#include <csignal>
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
    // Ctrl+Q pressed on the keyboard in its window, with nothing clicked in it first: the quit
    // command.
    quitKey,
    // Ctrl+C in the terminal that started it (SIGINT), the request to end that a session or a
    // service manager sends (SIGTERM), and the hang-up of a terminal closed or a session ended
    // (SIGHUP).
    interrupt,
    terminate,
    hangUp,
    // Ctrl+C pressed twice, the second as soon as the program has taken the first: the program
    // ends by the second (or with code 0, when it came too late to end anything), its state kept.
    interruptTwice,
};

// Whether the signal, sent to the process, still waits for one of its threads to take it.
inline bool signalWaits (pid_t pid, int signal)
{
    const auto status = juce::File ("/proc/" + juce::String (pid) + "/status").loadFileAsString();
    const auto pending = status.fromFirstOccurrenceOf ("ShdPnd:", false, false).upToFirstOccurrenceOf ("\n", false, false);
    return ((pending.trim().getHexValue64() >> (signal - 1)) & 1) != 0;
}

// What a test does in the program's window once it has drawn, before asking it to close: empty
// when done, else what went wrong.
using InTheWindow = std::function<juce::String (unsigned long window)>;

// Starts the stand-alone program, waits until its window has drawn, does what the test asks there
// and asks the program to close as a user would; empty when the program started, showed its
// window and ended with code 0, else what went wrong. The program's settings come from the
// current HOME. What it writes to standard error, its log lines among it, goes to log when one is
// given.
inline juce::String startAndClose (CloseRequest how = CloseRequest::plain, const juce::File& log = {},
                                   const InTheWindow& beforeClosing = {})
{
    using vesk::test::SpawnedProcess;
    SpawnedProcess program;
    // Started through this program, which lets a hung test's watchdog read the program's stacks;
    // with a log file given, through a shell that sends the program's standard error there. Each
    // replaces itself with the next, so the program keeps the process that was started.
    std::vector<std::string> command { "/proc/self/exe", vesk::test::execAllowingStackReadingOption };
    if (log == juce::File())
        command.push_back (QUELIX_STANDALONE);
    else
        command.insert (command.end(), { "/bin/sh", "-c", "exec \"$0\" 2>\"$1\"", QUELIX_STANDALONE, log.getFullPathName().toStdString() });
    if (! program.start (command, {}, SpawnedProcess::Errors::discarded))
        return "the program did not start";

    // Every wait ends as soon as its condition holds; the limits are for a busy machine. What the
    // program writes meanwhile is read, so that it never stalls on a full pipe (the sound
    // system's complaints about missing cards).
    const auto waitFor = [&program] (int timeoutMs, const std::function<bool()>& condition) {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (! condition() && ! program.waitForEnd (20) && juce::Time::getMillisecondCounter() < end) {}
    };
    // Not left running: its window would be the one the next start finds, and it would go on
    // using the settings the next start is given.
    const auto fail = [&program] (const juce::String& what) {
        program.sendSignal (SIGKILL);
        program.waitForEnd (10000);
        return what;
    };

    unsigned long window = 0;
    waitFor (120000, [&] { return (window = xscreen::findWindowNamed ("Quelix")) != 0; });
    if (window == 0)
        return program.waitForEnd (0) ? juce::String ("the program ended early, with ") + program.describeEnd() : fail ("no window appeared");

    // The window has drawn once it shows more than a few colours.
    bool drawn = false;
    waitFor (20000, [&] {
        std::vector<std::uint32_t> pixels;
        drawn = xscreen::captureWindow (window, pixels) && std::set<std::uint32_t> (pixels.begin(), pixels.end()).size() > 4;
        return drawn;
    });
    if (program.waitForEnd (0))
        return "the program ended with its window shown";
    if (! drawn)
        return fail ("the window drew nothing");
    if (beforeClosing)
        if (const auto failed = beforeClosing (window); failed.isNotEmpty())
            return fail (failed);

    bool requested = true;
    switch (how)
    {
        case CloseRequest::plain: requested = xscreen::requestClose (window); break;
        case CloseRequest::whileTheProgramWaitsForTheServer: requested = xscreen::requestCloseWhileServerHeld (window, 2500); break;
        case CloseRequest::quitKey: requested = xscreen::pressKeys (window, { "Control_L", "q" }); break;
        case CloseRequest::interrupt: program.sendSignal (SIGINT); break;
        case CloseRequest::terminate: program.sendSignal (SIGTERM); break;
        case CloseRequest::hangUp: program.sendSignal (SIGHUP); break;
        case CloseRequest::interruptTwice:
            // Two signals sent at once would merge into one.
            program.sendSignal (SIGINT);
            waitFor (20000, [&] { return ! signalWaits (program.getPid(), SIGINT); });
            program.sendSignal (SIGINT);
            break;
    }
    if (! requested)
        return fail ("the request to close could not be sent");
    if (! program.waitForEnd (how == CloseRequest::whileTheProgramWaitsForTheServer ? 2000 : 60000))
        return fail ("the program did not end");
    const bool endedAsAsked = program.exitCode() == 0
                              || (how == CloseRequest::interruptTwice && ! program.exitedNormally() && program.endingSignal() == SIGINT);
    return endedAsAsked ? juce::String() : juce::String ("the program ended with ") + program.describeEnd();
}
