#pragma once

#include <sys/types.h>
#include <vector>

namespace vesk::test
{
// Makes a hung test readable. Once the program has run for the given number of seconds (set
// below the limit the test command gives each test, so that the watchdog fires first), the
// stack of every thread of the program and of every process it started (the Standalone, a host
// of its own) is written to standard error by gdb, those processes are killed, and the program
// aborts. Seconds of 0 or less arm nothing.
void armHangWatchdog (int seconds);

// The watchdog's limit: QUELIX_HANG_WATCHDOG_SECONDS from the environment, else the given one.
int hangWatchdogSeconds (int otherwise);

// Writes the stack of every thread of the process to standard error through gdb (a note when
// gdb is missing or cannot attach); waits at most a minute for it.
void writeStacksOf (pid_t process);

// Lets this process's ancestor `tracer`, and what it starts (gdb), read this process's threads:
// where the system lets only a process's ancestors trace it, gdb started by the watchdog is no
// ancestor of its program's other children.
void allowStackReadingBy (pid_t tracer);

// The processes started by process, and theirs, in no particular order.
std::vector<pid_t> descendantsOf (pid_t process);

// Becomes the program arguments[0] (with its arguments) once this process has let its parent,
// and what the parent starts, read its stacks; returns only when that fails (with 127). A test
// starts a program of ours (the Standalone) through this, so that the watchdog can read it.
int execAllowingStackReading (char** arguments);

// The option of the test program that starts a program through execAllowingStackReading:
// "<option> <program> <arguments>...".
constexpr const char* execAllowingStackReadingOption = "--exec-allowing-stack-reading";
} // namespace vesk::test
