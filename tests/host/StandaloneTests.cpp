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
} // namespace
