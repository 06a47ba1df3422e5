#include "StandaloneProgram.h"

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
    EXPECT_EQ (startAndClose(), juce::String());
}

// A close request that the program reads from its connection while it waits for a reply (from
// a timer, from painting, on its OpenGL thread), and nothing after it: the program still ends,
// within two seconds. Each start meets it once; run once more on a display without GLX.
TEST (Standalone, EndsOnACloseRequestReadDuringARoundTripWithNoFurtherTraffic)
{
    if (! vesk::test::hasDisplay())
        GTEST_SKIP() << "the program needs a display";

    TemporaryHome home;
    for (int start = 0; start < 3; ++start)
        EXPECT_EQ (startAndClose (CloseRequest::whileTheProgramWaitsForTheServer), juce::String()) << "start " << start;
}
} // namespace
