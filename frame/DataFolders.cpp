/*
 * Gives the maker's common and per-user data folders, plus the product's version and build id,
 * from fixed text held here.
 */
#include "frame/DataFolders.h"

namespace vesk
{
namespace
{
const char* const makerFolderName = "Vesk";
const char* const versionText = "1.7";
const char* const buildId = "3a151fe";
} // namespace

juce::File getCommonDataFolder()
{
    return juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory).getChildFile (makerFolderName);
}

juce::File getUserDataFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile (makerFolderName);
}

double getVersionNumber()
{
    // The version text is parsed as a double, so "1.7" becomes 1.7.
    return juce::String (versionText).getDoubleValue();
}

juce::String getBuildId()
{
    return buildId;
}
} // namespace vesk
