/*
 * Starts a program with posix_spawn, its standard input read from /dev/null and its standard
 * output sent into a pipe; the parent keeps only the pipe's read end, made non-blocking.
 * waitForEnd, waitForOutput and endWithin all drain that pipe into the written text while they
 * wait, and poll waitpid or the pipe in steps of about 20 ms. The pid, ended flag and status they
 * share tell the end: exitedNormally, exitCode and endingSignal read status only once a wait has
 * set ended. The destructor kills and reaps a program still running.
 */
#include "tests/support/SpawnedProcess.h"

#include "tests/support/HangWatchdog.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace vesk::test
{
namespace
{
// Entries are keyed by the name before the first '=', so an extra entry replaces an inherited one
// of that name (an extra "HOME=/tmp" replaces the inherited HOME). Entries without '=' are
// dropped, and the result comes out sorted by name.
std::vector<std::string> environmentWith (const std::vector<std::string>& extra)
{
    std::map<std::string, std::string> entries;
    const auto add = [&entries] (const std::string& entry) {
        const auto equals = entry.find ('=');
        if (equals != std::string::npos)
            entries[entry.substr (0, equals)] = entry;
    };
    for (char** e = environ; e != nullptr && *e != nullptr; ++e)
        add (*e);
    for (const auto& entry : extra)
        add (entry);

    std::vector<std::string> result;
    for (const auto& [name, entry] : entries)
        result.push_back (entry);
    return result;
}

// Ends with nullptr, as posix_spawn's argument and environment arrays must; the pointers stay
// valid only while texts is not changed.
std::vector<char*> pointersTo (std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (auto& text : texts)
        pointers.push_back (text.data());
    pointers.push_back (nullptr);
    return pointers;
}

using Clock = std::chrono::steady_clock;
} // namespace

bool SpawnedProcess::start (const std::vector<std::string>& arguments, const std::vector<std::string>& extraEnvironment,
                            Errors errors)
{
    // A failed start resets pid to -1, so it can be tried again; after a successful one, every
    // later start is refused.
    if (arguments.empty() || pid > 0)
        return false;

    int pipeEnds[2];
    // O_CLOEXEC keeps both ends out of programs spawned later; dup2 in the child gives the copy on
    // descriptor 1 (and 2) without that flag.
    if (::pipe2 (pipeEnds, O_CLOEXEC) != 0)
        return false;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2 (&actions, pipeEnds[1], 1);
    if (errors == Errors::discarded)
        posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);
    else if (errors == Errors::read)
        posix_spawn_file_actions_adddup2 (&actions, pipeEnds[1], 2);

    auto args = arguments;
    auto environment = environmentWith (extraEnvironment);
    const auto result = ::posix_spawn (&pid, args[0].c_str(), &actions, nullptr, pointersTo (args).data(),
                                       pointersTo (environment).data());
    // The parent's write end is closed so that a read sees end of file once the program, and
    // whatever inherited its output, have closed theirs.
    posix_spawn_file_actions_destroy (&actions);
    ::close (pipeEnds[1]);

    if (result != 0)
    {
        pid = -1;
        ::close (pipeEnds[0]);
        return false;
    }

    // Non-blocking, so readAvailableOutput returns once the pipe is empty instead of waiting for
    // more.
    outputPipe = pipeEnds[0];
    ::fcntl (outputPipe, F_SETFL, O_NONBLOCK);
    return true;
}

SpawnedProcess::~SpawnedProcess()
{
    if (pid > 0 && ! ended)
    {
        ::kill (pid, SIGKILL);
        ::waitpid (pid, &status, 0);
    }
    if (outputPipe >= 0)
        ::close (outputPipe);
}

void SpawnedProcess::readAvailableOutput()
{
    if (outputPipe < 0)
        return;

    char buffer[4096];
    for (;;)
    {
        // Reads until end of file or until no more data is waiting; a read cut off by a signal is
        // retried.
        const auto numRead = ::read (outputPipe, buffer, sizeof (buffer));
        if (numRead > 0)
            written.append (buffer, (size_t) numRead);
        else if (numRead < 0 && errno == EINTR)
            continue;
        else
            return;
    }
}

bool SpawnedProcess::waitForEnd (int timeoutMs)
{
    if (pid <= 0)
        return false;

    const auto end = Clock::now() + std::chrono::milliseconds (timeoutMs);
    // With a timeout of 0 this checks once: drains the pipe, asks waitpid without blocking, and
    // gives false if the program has not ended.
    while (! ended)
    {
        readAvailableOutput();
        const auto result = ::waitpid (pid, &status, WNOHANG);
        if (result == pid)
            ended = true;
        else if (Clock::now() >= end)
            return false;
        else
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
    // Picks up what the program wrote just before it ended.
    readAvailableOutput();
    return true;
}

bool SpawnedProcess::waitForOutput (const std::string& text, int timeoutMs)
{
    const auto end = Clock::now() + std::chrono::milliseconds (timeoutMs);
    for (;;)
    {
        readAvailableOutput();
        if (written.find (text) != std::string::npos)
            return true;
        // Once the program has ended, waitForEnd has drained the pipe a last time, so one more
        // search decides; the text may match anywhere in the output.
        if (Clock::now() >= end || waitForEnd (0))
            return written.find (text) != std::string::npos;

        pollfd readable { outputPipe, POLLIN, 0 };
        ::poll (&readable, 1, 20);
    }
}

bool SpawnedProcess::exitedNormally() const { return ended && WIFEXITED (status); }
int SpawnedProcess::exitCode() const { return exitedNormally() ? WEXITSTATUS (status) : -1; }
int SpawnedProcess::endingSignal() const { return ended && WIFSIGNALED (status) ? WTERMSIG (status) : 0; }

std::string SpawnedProcess::describeEnd() const
{
    if (! ended)
        return "still running";
    if (exitedNormally())
        return "exit code " + std::to_string (exitCode());
    return "ended by signal " + std::to_string (endingSignal()) + " (" + ::strsignal (endingSignal()) + ")";
}

void SpawnedProcess::sendSignal (int signal) const
{
    if (pid > 0 && ! ended)
        ::kill (pid, signal);
}
bool SpawnedProcess::endWithin (int limitMs)
{
    if (waitForEnd (limitMs))
        return true;
    // The stacks are written while the program's threads still exist, before the kill.
    writeStacksOf (pid);
    sendSignal (SIGKILL);
    // Reaps the killed program so that ended and status are set; the answer stays false.
    waitForEnd (10000);
    return false;
}
} // namespace vesk::test
