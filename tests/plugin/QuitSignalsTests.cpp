#include "plugin/QuitSignals.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>

namespace
{
// An interrupt and a request to end each reach the message thread once, where the program quits
// as its window's close does; the handler that was there before comes back when it goes.
TEST (QuitSignals, EachSignalAsksTheMessageThreadToQuit)
{
    for (int signal : { SIGINT, SIGTERM })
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
} // namespace
