#include "plugin/StandaloneSettings.h"
#include "instrument/AudioFixtures.h"
#include "support/LogCatcher.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace
{
using namespace vesk;
using namespace vesk::testing;

juce::String settingsWith (const juce::String& valueText)
{
    juce::XmlElement root ("PROPERTIES");
    auto* value = root.createNewChildElement ("VALUE");
    value->setAttribute ("name", "audioSetup");
    value->setAttribute ("val", valueText);
    return root.toString();
}

// Settings files that would crash or hang JUCE's reader are moved aside with a line saying why;
// ordinary ones, in either of JUCE's forms, are left where they are.
TEST (StandaloneSettings, RefusedSettingsFilesAreMovedAside)
{
    TempFolder temp;
    const auto file = temp.file ("Quelix.settings"), aside = temp.file ("Quelix.settings.refused");
    const auto deep = juce::String::repeatedString ("<a>", 30000) + juce::String::repeatedString ("</a>", 30000);

    juce::MemoryOutputStream binary;
    binary.writeInt ((int) juce::ByteOrder::makeInt ('P', 'R', 'O', 'P'));
    binary.writeInt (0);

    struct Case
    {
        const char* what;
        std::function<void()> make;
        bool movedAside;
    };
    const Case cases[] = {
        { "ordinary settings", [&] { file.replaceWithText (settingsWith ("<DEVICESETUP deviceType=\"ALSA\"/>")); }, false },
        { "binary settings", [&] { file.replaceWithData (binary.getData(), binary.getDataSize()); }, false },
        { "no settings", [] {}, false },
        { "30,000 nested elements", [&] { file.replaceWithText ("<PROPERTIES>" + deep + "</PROPERTIES>"); }, true },
        { "self-referencing entity", [&] { file.replaceWithText (R"(<!DOCTYPE P [<!ENTITY e "&e;&e;">]><PROPERTIES><VALUE name="x" val="&e;"/></PROPERTIES>)"); }, true },
        { "deep audio setup", [&] { file.replaceWithText (settingsWith (deep)); }, true },
        { "a FIFO", [&] { ASSERT_TRUE (makeFifo (file)); }, true },
    };
    for (const auto& c : cases)
    {
        file.deleteFile();
        aside.deleteFile();
        c.make();
        LogCatcher log;
        EXPECT_EQ (setAsideRefusedSettings (file), c.movedAside) << c.what;
        EXPECT_EQ (aside.exists(), c.movedAside) << c.what;
        EXPECT_EQ (file.exists(), ! c.movedAside && std::strcmp (c.what, "no settings") != 0) << c.what;
        EXPECT_EQ (log.lines.joinIntoString ("").contains ("moved to"), c.movedAside) << c.what;
    }
}
} // namespace
