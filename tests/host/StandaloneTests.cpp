#include "XScreen.h"

#include "tests/frame/TemporaryHome.h"
#include "tests/support/WindowSystem.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

namespace
{
// The stand-alone program on a display without a sound card: it shows its window and ends
// cleanly when the window is closed.
TEST (Standalone, StartsShowsItsWindowAndQuits)
{
    if (! vesk::test::hasDisplay())
        GTEST_SKIP() << "the program needs a display";

    TemporaryHome home; // the program's settings go to a throwaway folder
    juce::ChildProcess program;
    // Its output is not read: a program that writes more than a pipe holds (the sound system's
    // complaints about missing cards) would stall.
    ASSERT_TRUE (program.start (juce::StringArray { QUELIX_STANDALONE }, 0));

    unsigned long window = 0;
    for (int waited = 0; waited < 120000 && window == 0 && program.isRunning(); waited += 100)
    {
        juce::Thread::sleep (100);
        window = xscreen::findWindowNamed ("Quelix");
    }
    ASSERT_NE (window, 0u) << (program.isRunning() ? "no window appeared" : "the program ended early");

    // Give it a moment to draw, then close it as a user would.
    juce::Thread::sleep (1000);
    ASSERT_TRUE (program.isRunning());
    ASSERT_TRUE (xscreen::requestClose (window));
    ASSERT_TRUE (program.waitForProcessToFinish (60000)) << "the program did not end";
    EXPECT_EQ (program.getExitCode(), 0u);
}
} // namespace
