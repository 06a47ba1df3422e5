#include "StandaloneProgram.h"

#include "tests/frame/TemporaryHome.h"
#include "tests/support/PathBytes.h"
#include "tests/support/WantSkips.h"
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
        QUELIX_SKIP_WITHOUT_DISPLAY() << "the program needs a display";

    TemporaryHome home; // the program's settings go to a throwaway folder
    EXPECT_EQ (startAndClose(), juce::String());
}

// Names that are not UTF-8 text (Latin-1 names unzipped as they are) beside a settings file it
// refuses, whose refused files it then counts, and in its preset folder: the program starts, shows
// its window and quits, and those files stay as they were.
TEST (Standalone, StartsAndQuitsWithNamesThatAreNotUtf8InItsFolders)
{
    if (! vesk::test::hasDisplay())
        QUELIX_SKIP_WITHOUT_DISPLAY() << "the program needs a display";

    using namespace vesk::test;
    TemporaryHome home;
    const auto settings = home.getFolder().getChildFile (".config");
    const auto presets = settings.getChildFile ("Vesk/Quelix/presets");
    ASSERT_TRUE (presets.createDirectory());
    ASSERT_TRUE (settings.getChildFile ("Quelix.settings").replaceWithText ("not settings"));
    std::vector<std::string> names (namesNotUtf8());
    names.push_back ("Voil\xe0 the old settings");
    for (const auto& name : names)
    {
        ASSERT_TRUE (writeFileOfBytes (settings, name, name));
        ASSERT_TRUE (writeFileOfBytes (presets, name, name));
    }

    EXPECT_EQ (startAndClose(), juce::String());
    EXPECT_TRUE (settings.getChildFile ("Quelix.settings.refused").existsAsFile());
    for (const auto& name : names)
    {
        EXPECT_EQ (contentOfBytes (settings, name), name) << printable (name);
        EXPECT_EQ (contentOfBytes (presets, name), name) << printable (name);
    }
}

// A close request that the program reads from its connection while it waits for a reply (from
// a timer, from painting, on its OpenGL thread), and nothing after it: the program still ends,
// within two seconds. Each start meets it once; run once more on a display without GLX.
TEST (Standalone, EndsOnACloseRequestReadDuringARoundTripWithNoFurtherTraffic)
{
    if (! vesk::test::hasDisplay())
        QUELIX_SKIP_WITHOUT_DISPLAY() << "the program needs a display";

    TemporaryHome home;
    for (int start = 0; start < 3; ++start)
        EXPECT_EQ (startAndClose (CloseRequest::whileTheProgramWaitsForTheServer), juce::String()) << "start " << start;
}
} // namespace
