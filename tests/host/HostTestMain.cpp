#include "BareServerHost.h"
#include "HangWatchdogTests.h"
#include "QuittingHost.h"
#include "StalledReadHost.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "tests/support/HangWatchdog.h"
#include "tests/support/WindowSystem.h"

#include <cstring>
#include <unistd.h>

int main (int argc, char** argv)
{
    // The Standalone, started through this program so that the watchdog can read its stacks.
    if (argc >= 3 && std::strcmp (argv[1], vesk::test::execAllowingStackReadingOption) == 0)
        return vesk::test::execAllowingStackReading (argv + 2);

    // A host of its own, on an X server of its own that the tests prepare nothing on.
    if (argc >= 2 && std::strcmp (argv[1], bare_server_host::option) == 0)
    {
        vesk::test::allowStackReadingBy (::getppid());
        return bare_server_host::run (argc - 2, argv + 2);
    }

    // A host of its own whose reads of one sample stall (with the stalling library preloaded).
    if (argc >= 2 && std::strcmp (argv[1], stalled_read_host::option) == 0)
    {
        vesk::test::allowStackReadingBy (::getppid());
        return stalled_read_host::run (argc - 2, argv + 2);
    }

    // A host of its own that quits while something of the plug-in's is open.
    if (argc >= 2 && std::strcmp (argv[1], quitting_host::option) == 0)
    {
        vesk::test::allowStackReadingBy (::getppid());
        vesk::test::prepareWindowSystem();
        return quitting_host::run (argc - 2, argv + 2);
    }

    // A program that hangs on purpose, for the watchdog's own test.
    if (argc >= 3 && std::strcmp (argv[1], hung_test::option) == 0)
        return hung_test::run (argv[2]);

    // Each hosting test is a run of this program: one that outlasts the test command's limit
    // for it has every stack written to its log first.
    vesk::test::armHangWatchdog (vesk::test::hangWatchdogSeconds (QUELIX_HANG_WATCHDOG_SECONDS));

    ::testing::InitGoogleTest (&argc, argv);
    vesk::test::prepareWindowSystem();
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
