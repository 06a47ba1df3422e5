#include "tests/support/HangWatchdog.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace vesk::test
{
namespace
{
std::string findOnPath (const std::string& name)
{
    const char* path = std::getenv ("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    size_t from = 0;
    while (from <= folders.size())
    {
        const auto to = std::min (folders.find (':', from), folders.size());
        const auto candidate = folders.substr (from, to - from) + "/" + name;
        if (to > from && ::access (candidate.c_str(), X_OK) == 0)
            return candidate;
        from = to + 1;
    }
    return {};
}

// The state letter and parent of a process from /proc; false when it is gone.
bool readStat (pid_t process, char& state, int& parent)
{
    std::ifstream stat ("/proc/" + std::to_string (process) + "/stat");
    std::string line;
    std::getline (stat, line);
    // The name in brackets may hold spaces and brackets of its own: the fields after it follow
    // the last closing bracket (state, then the parent).
    const auto nameEnd = line.rfind (')');
    return nameEnd != std::string::npos && std::sscanf (line.c_str() + nameEnd + 1, " %c %d", &state, &parent) == 2;
}

pid_t parentOf (pid_t process)
{
    char state = 0;
    int parent = -1;
    return readStat (process, state, parent) ? parent : -1;
}

// Whether a process still runs: a killed one is a zombie until its parent reaps it.
bool isRunning (pid_t process)
{
    char state = 0;
    int parent = -1;
    return readStat (process, state, parent) && state != 'Z';
}

void say (const std::string& text)
{
    const auto line = text + "\n";
    [[maybe_unused]] const auto written = ::write (2, line.data(), line.size());
}
} // namespace

std::vector<pid_t> descendantsOf (pid_t process)
{
    std::vector<std::pair<pid_t, pid_t>> parents;
    if (auto* proc = ::opendir ("/proc"))
    {
        while (auto* entry = ::readdir (proc))
        {
            char* end = nullptr;
            const auto pid = (pid_t) std::strtol (entry->d_name, &end, 10);
            if (pid > 0 && end != nullptr && *end == 0)
                parents.emplace_back (pid, parentOf (pid));
        }
        ::closedir (proc);
    }

    std::vector<pid_t> found;
    std::set<pid_t> known { process };
    for (bool more = true; more;)
    {
        more = false;
        for (const auto& [pid, parent] : parents)
            if (known.count (parent) != 0 && known.insert (pid).second)
            {
                found.push_back (pid);
                more = true;
            }
    }
    return found;
}

void writeStacksOf (pid_t process)
{
    const auto gdb = findOnPath ("gdb");
    if (gdb.empty())
    {
        say ("(no gdb on the PATH: the stacks of process " + std::to_string (process) + " cannot be written)");
        return;
    }

    say ("---- stacks of every thread of process " + std::to_string (process) + " ----");
    std::vector<std::string> arguments { gdb, "-batch", "-nx", "-q", "-p", std::to_string (process), "-ex", "thread apply all bt" };
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back (argument.data());
    argv.push_back (nullptr);

    // gdb writes the stacks to its standard output, which is this program's standard error.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2 (&actions, 2, 1);
    pid_t reader = -1;
    const auto started = ::posix_spawn (&reader, gdb.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&actions);
    if (started != 0)
    {
        say ("(gdb could not be started)");
        return;
    }

    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes (1);
    int status = 0;
    while (::waitpid (reader, &status, WNOHANG) == 0)
    {
        if (std::chrono::steady_clock::now() > end)
        {
            ::kill (reader, SIGKILL);
            ::waitpid (reader, &status, 0);
            say ("(gdb took more than a minute and was stopped)");
            return;
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    }
}

void allowStackReadingBy (pid_t tracer)
{
    ::prctl (PR_SET_PTRACER, (unsigned long) tracer, 0, 0, 0);
}

void armHangWatchdog (int seconds)
{
    if (seconds <= 0)
        return;

    // gdb is started by this program, so it descends from it.
    allowStackReadingBy (::getpid());

    // Detached: it sleeps until the limit, and nothing waits for it at exit.
    std::thread ([seconds] {
        std::this_thread::sleep_for (std::chrono::seconds (seconds));

        const auto self = ::getpid();
        const auto children = descendantsOf (self);
        say ("\n==== the test ran past " + std::to_string (seconds) + " s; the stacks of its threads and of the "
             + std::to_string (children.size()) + " processes it started follow, then it aborts ====");
        writeStacksOf (self);
        for (const auto child : children)
            writeStacksOf (child);
        for (const auto child : children)
            ::kill (child, SIGKILL);
        // A signal is delivered on the kernel's time: abort once the killed processes have
        // ended, so that none outlives the program that started it.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (30);
        for (const auto child : children)
            while (isRunning (child) && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for (std::chrono::milliseconds (10));
        std::abort();
    }).detach();
}

int hangWatchdogSeconds (int otherwise)
{
    const char* set = std::getenv ("QUELIX_HANG_WATCHDOG_SECONDS");
    return set != nullptr ? std::atoi (set) : otherwise;
}

int execAllowingStackReading (char** arguments)
{
    if (arguments == nullptr || arguments[0] == nullptr)
        return 127;

    allowStackReadingBy (::getppid());
    ::execv (arguments[0], arguments);
    return 127;
}
} // namespace vesk::test
