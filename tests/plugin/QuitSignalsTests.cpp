#include "plugin/QuitSignals.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// An interrupt, a request to end and a hang-up each reach the message thread once, where the
// program quits as its window's close does; the handler that was there before comes back when it
// goes.
TEST (QuitSignals, EachSignalAsksTheMessageThreadToQuit)
{
    for (int signal : { SIGINT, SIGTERM, SIGHUP })
    {
        SCOPED_TRACE (::strsignal (signal));
        struct sigaction before {}, ignore {}, after {};
        ignore.sa_handler = SIG_IGN;
        ASSERT_EQ (::sigaction (signal, &ignore, &before), 0);

        int asked = 0;
        bool onMessageThread = false;
        {
            const vesk::QuitSignals quitSignals ([&] {
                ++asked;
                onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
            });
            ASSERT_EQ (::raise (signal), 0);
            EXPECT_TRUE (vesk::test::pumpUntil ([&] { return asked > 0; }));
            vesk::test::pumpPending();
        }
        EXPECT_EQ (asked, 1);
        EXPECT_TRUE (onMessageThread);

        ::sigaction (signal, &before, &after);
        EXPECT_EQ (after.sa_handler, SIG_IGN);
    }
}

// In a process of its own: asks to quit by the signal, sends it once more before or after the
// state is kept, as asked, and says on its standard error how far it went.
void quitWith (int signal, bool againWhileKeeping, bool againOnceKept)
{
    int asked = 0;
    vesk::QuitSignals quitSignals ([&] { ++asked; });
    ::raise (signal);
    vesk::test::pumpUntil ([&] { return asked > 0; });
    if (againWhileKeeping)
        ::raise (signal);
    std::fprintf (stderr, "asked %d, keeping the state\n", asked);
    quitSignals.stateKept();
    std::fprintf (stderr, "state kept\n");
    if (againOnceKept)
        ::raise (signal);
    std::fprintf (stderr, "went on\n");
    std::_Exit (3);
}

// A second signal (Ctrl+C pressed twice) ends the program by that signal, but not before its state
// is kept: one that comes while the state is being kept ends it as soon as it is, and one after
// that at once. A single signal ends nothing by itself.
TEST (QuitSignalsDeathTest, ASecondSignalEndsTheProgramOnceItsStateIsKept)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    for (int signal : { SIGINT, SIGTERM, SIGHUP })
    {
        SCOPED_TRACE (::strsignal (signal));
        EXPECT_EXIT (quitWith (signal, true, false), ::testing::KilledBySignal (signal), "asked 1, keeping the state\n$");
        EXPECT_EXIT (quitWith (signal, false, true), ::testing::KilledBySignal (signal), "state kept\n$");
        EXPECT_EXIT (quitWith (signal, false, false), ::testing::ExitedWithCode (3), "went on\n$");
    }
}
} // namespace
