#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace vesk::test
{
// A program started by a test, which the test waits for with a limit and whose end it reads as
// the system reports it (an exit code, or the signal that ended it). Its standard output goes to
// a pipe the test reads; its standard error is the test's own unless asked otherwise, so what it
// complains of lands in the test's log. Killed and reaped when it is still running as this goes.
class SpawnedProcess
{
public:
    // Where its standard error goes: the test's own, nowhere, or into the output read here.
    enum class Errors
    {
        shown,
        discarded,
        read
    };

    // Starts the program at path arguments[0] with the arguments, in this environment with the
    // NAME=value entries of extraEnvironment added or replaced. False when it could not be
    // started.
    bool start (const std::vector<std::string>& arguments, const std::vector<std::string>& extraEnvironment = {},
                Errors errors = Errors::shown);

    ~SpawnedProcess();

    pid_t getPid() const { return pid; }

    // Waits until the program has ended, at most timeoutMs; true when it has. Its output is
    // read meanwhile, so a program that writes much never stalls on a full pipe.
    bool waitForEnd (int timeoutMs);

    // Waits as waitForEnd does; a program still running at the limit has the stack of each of its
    // threads written to the test's log, and is killed. True when it ended by itself.
    bool endWithin (int limitMs);

    // Reads its output until it has written a line holding text, at most timeoutMs; true when
    // it has (the line may have come before this call).
    bool waitForOutput (const std::string& text, int timeoutMs);

    // What it has written to its standard output so far.
    const std::string& output() const { return written; }

    // How it ended, once waitForEnd said it has.
    bool exitedNormally() const;
    int exitCode() const;
    int endingSignal() const;
    std::string describeEnd() const;

    void sendSignal (int signal) const;

private:
    void readAvailableOutput();

    pid_t pid = -1;
    int outputPipe = -1;
    int status = 0;
    bool ended = false;
    std::string written;
};
} // namespace vesk::test
