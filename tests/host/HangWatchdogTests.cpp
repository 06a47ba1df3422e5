#include "HangWatchdogTests.h"

#include "tests/support/HangWatchdog.h"
#include "tests/support/SpawnedProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <csignal>
#include <fstream>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace hung_test
{
namespace
{
std::mutex held;

// The frames the watchdog's report must name, kept out of line so that each shows in a stack.
[[gnu::noinline]] void waitsOnALockTheMainThreadHolds()
{
    const std::lock_guard<std::mutex> lock (held);
}

[[gnu::noinline]] void hangsHoldingTheLock()
{
    const std::lock_guard<std::mutex> lock (held);
    std::thread (waitsOnALockTheMainThreadHolds).detach();
    for (;;)
        std::this_thread::sleep_for (std::chrono::seconds (1));
}

[[gnu::noinline]] int waitsAsAHungChildProcess()
{
    for (;;)
        std::this_thread::sleep_for (std::chrono::seconds (1));
}
} // namespace

int run (const std::string& what)
{
    if (what == "child")
        return waitsAsAHungChildProcess();

    vesk::test::armHangWatchdog (vesk::test::hangWatchdogSeconds (0));

    // A process of its own that hangs too, started the way the tests start the Standalone.
    vesk::test::SpawnedProcess child;
    child.start ({ "/proc/self/exe", vesk::test::execAllowingStackReadingOption, "/proc/self/exe", option, "child" },
                 { "QUELIX_HANG_WATCHDOG_SECONDS=0" });
    std::printf ("child %d\n", (int) child.getPid());
    std::fflush (stdout);
    hangsHoldingTheLock();
    return 0;
}
} // namespace hung_test

namespace
{
// Whether the process runs (a killed one may stay a zombie until it is reaped).
bool isRunning (int process)
{
    std::ifstream stat ("/proc/" + std::to_string (process) + "/stat");
    std::string line;
    if (! std::getline (stat, line))
        return false;
    const auto nameEnd = line.rfind (')');
    return nameEnd != std::string::npos && nameEnd + 2 < line.size() && line[nameEnd + 2] != 'Z';
}

// A test that hangs, with a thread waiting on a lock its main thread holds and a process of its
// own hung too: once the program has run past its limit (3 s here), every stack of both is
// written to the log, the child is killed and the program aborts.
TEST (HangWatchdog, WritesTheStacksOfAHungTestAndOfItsChildrenThenAborts)
{
    vesk::test::SpawnedProcess hung;
    ASSERT_TRUE (hung.start ({ "/proc/self/exe", hung_test::option, "test" }, { "QUELIX_HANG_WATCHDOG_SECONDS=3" },
                             vesk::test::SpawnedProcess::Errors::read));
    const bool ended = hung.waitForEnd (240000);
    if (! ended)
        hung.sendSignal (SIGKILL);
    ASSERT_TRUE (ended) << hung.output();

    EXPECT_EQ (hung.endingSignal(), SIGABRT) << hung.describeEnd();
    for (const auto* frame : { "hangsHoldingTheLock", "waitsOnALockTheMainThreadHolds", "waitsAsAHungChildProcess" })
        EXPECT_NE (hung.output().find (frame), std::string::npos) << frame << " is missing from:\n" << hung.output();

    // Its child was killed with it. (A debug build of JUCE writes its version line first.)
    const auto childLine = hung.output().find ("child ");
    ASSERT_NE (childLine, std::string::npos) << hung.output();
    int child = 0;
    ASSERT_EQ (std::sscanf (hung.output().c_str() + childLine, "child %d", &child), 1) << hung.output();
    EXPECT_FALSE (isRunning (child)) << "the hung test's child still runs";
}
} // namespace
