#include "HostedState.h"
#include "StandaloneProgram.h"

#include "tests/frame/TemporaryHome.h"
#include "tests/support/WindowSystem.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

namespace
{
juce::String settingsHolding (const juce::MemoryBlock& state)
{
    juce::XmlElement root ("PROPERTIES");
    auto* value = root.createNewChildElement ("VALUE");
    value->setAttribute ("name", "filterState");
    value->setAttribute ("val", state.toBase64Encoding());
    return root.toString();
}

// Saved states and settings files that JUCE's XML reader would crash on: the stand-alone program
// starts, shows its window and quits cleanly with each.
TEST (Standalone, StartsDespiteAHostileSavedState)
{
    if (! vesk::test::hasDisplay())
        GTEST_SKIP() << "the program needs a display";

    const auto deep = juce::String::repeatedString ("<a>", 30000) + juce::String::repeatedString ("</a>", 30000);
    const std::pair<const char*, juce::String> cases[] = {
        { "state of 30,000 nested elements", settingsHolding (hosted_state::binaryXml ("<Quelix guiw=\"300\">" + deep + "</Quelix>")) },
        { "state with a self-referencing entity", settingsHolding (hosted_state::binaryXml (R"(<!DOCTYPE Q [<!ENTITY e "&e;&e;">]><Quelix note="&e;"/>)")) },
        { "settings of 30,000 nested elements", "<PROPERTIES>" + deep + "</PROPERTIES>" },
        { "settings with a self-referencing entity", R"(<!DOCTYPE P [<!ENTITY e "&e;&e;">]><PROPERTIES><VALUE name="x" val="&e;"/></PROPERTIES>)" },
    };
    for (const auto& [what, settings] : cases)
    {
        TemporaryHome home;
        const auto file = home.getFolder().getChildFile (".config/Quelix.settings");
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (file.replaceWithText (settings));
        EXPECT_EQ (startAndClose(), juce::String()) << what;
    }
}
} // namespace
