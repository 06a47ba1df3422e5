/*
 * Checks that the user data folder lies under the temporary home and is not created when asked
 * for, where the shared data folder lies, and which version number and build id are reported.
 */
#include "frame/DataFolders.h"
#include "tests/frame/TemporaryHome.h"

#include <gtest/gtest.h>

namespace
{
TEST (DataFolders, MakerFoldersLieUnderTheApplicationDataFoldersAndAreNotCreated)
{
    const TemporaryHome home;

    const auto user = vesk::getUserDataFolder();
    EXPECT_EQ (user, home.getFolder().getChildFile (".config/Vesk"));
    EXPECT_FALSE (user.exists());
    // Not even the parent folder is made.
    EXPECT_FALSE (home.getFolder().getChildFile (".config").exists());

    EXPECT_EQ (vesk::getCommonDataFolder(), juce::File ("/opt/Vesk"));
}

TEST (DataFolders, VersionAndBuildId)
{
    EXPECT_DOUBLE_EQ (vesk::getVersionNumber(), 1.7);
    EXPECT_EQ (vesk::getBuildId(), "3a151fe");
}
} // namespace
