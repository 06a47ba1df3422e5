#include "StandaloneProgram.h"

#include "tests/frame/TemporaryHome.h"
#include "tests/support/HostileXml.h"
#include "tests/support/SettingsFiles.h"
#include "tests/support/WantSkips.h"
#include "tests/support/WindowSystem.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
constexpr const char* instanceId = "0123456789abcdef0123456789abcdef";

// The settings' values: a value of the user's, and a saved state whose id the program restores
// and saves again at exit.
std::string settingsValues (const juce::String& stateExtra = {})
{
    const auto state = hostile_xml::binaryXml ("<Quelix instanceid=\"" + juce::String (instanceId) + "\"" + stateExtra + "/>").toBase64Encoding();
    return "<VALUE name=\"lastStateFile\" val=\"/home/me/set.xml\"/><VALUE name=\"filterState\" val=\"" + state.toStdString() + "\"/>";
}

struct Left
{
    juce::String lastStateFile, instanceId;
};

// The user's value and the saved state's id in the settings the program left.
Left leftIn (const juce::File& settings)
{
    Left left;
    if (const auto xml = juce::parseXML (settings))
        for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
        {
            const auto name = value->getStringAttribute ("name");
            juce::MemoryBlock block;
            if (name == "lastStateFile")
                left.lastStateFile = value->getStringAttribute ("val");
            else if (name == "filterState" && block.fromBase64Encoding (value->getStringAttribute ("val")))
                if (const auto state = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize()))
                    left.instanceId = state->getStringAttribute ("instanceid");
        }
    return left;
}

// The program's own lines in what it wrote to standard error.
juce::StringArray linesOf (const juce::File& log)
{
    juce::StringArray lines;
    lines.addLines (log.loadFileAsString());
    juce::StringArray own;
    for (const auto& line : lines)
        if (line.startsWith ("Quelix: "))
            own.add (line);
    return own;
}

bool isSanitizerBuild()
{
#if defined(__SANITIZE_ADDRESS__)
    return true;
#else
    return false;
#endif
}

// Settings whose root's start tag ends past the first 8,192 bytes, and one whose tag holds a
// character cut by that byte: the program starts with the values they hold (it restores the
// saved state and keeps the user's value), writes no line about them and saves them back at exit.
// The sanitizer build starts the program with the cut character alone, where a read past the
// bytes read would show.
TEST (Standalone, KeepsAndReadsSettingsWhoseRootEndsPastTheFirst8192Bytes)
{
    if (! vesk::test::hasDisplay())
        QUELIX_SKIP_WITHOUT_DISPLAY() << "the program needs a display";

    for (const auto& form : settings_files::rootEndingPastTheFirst8192Bytes (settingsValues()))
    {
        if (isSanitizerBuild() && ! juce::String (form.what).contains ("cut"))
            continue;
        SCOPED_TRACE (form.what);
        TemporaryHome home;
        const auto file = home.getFolder().getChildFile (".config/Quelix.settings");
        const auto log = home.getFolder().getChildFile ("log");
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (file.replaceWithData (form.bytes.data(), form.bytes.size()));

        EXPECT_EQ (startAndClose (CloseRequest::plain, log), juce::String());

        const auto left = leftIn (file);
        EXPECT_EQ (left.lastStateFile, "/home/me/set.xml");
        EXPECT_EQ (left.instanceId, instanceId);
        EXPECT_TRUE (linesOf (log).isEmpty()) << linesOf (log).joinIntoString ("\n");
        EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    }
}

// A file renamed over the settings as soon as the program has read them (one JUCE's reader would
// crash on, 100,000 levels deep) is never read: the program starts with what it read, and at exit
// its settings take that file's place. The settings are large, so that a reading of the path
// after their checks would come after the swap.
TEST (Standalone, NeverReadsASettingsFileSwappedInAfterItsRead)
{
    if (! vesk::test::hasDisplay())
        QUELIX_SKIP_WITHOUT_DISPLAY() << "the program needs a display";

    TemporaryHome home;
    const auto file = home.getFolder().getChildFile (".config/Quelix.settings");
    const auto swap = home.getFolder().getChildFile ("swap");
    const auto log = home.getFolder().getChildFile ("log");
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    const auto settings = "<PROPERTIES>" + settingsValues (" note=\"" + juce::String::repeatedString ("x", 4 * 1024 * 1024) + "\"")
                        + "</PROPERTIES>";
    ASSERT_TRUE (file.replaceWithData (settings.data(), settings.size()));
    ASSERT_TRUE (swap.replaceWithText ("<PROPERTIES>" + hostile_xml::nested (100000) + "</PROPERTIES>"));

    {
        settings_files::SwapAfterFirstRead swapper (file, swap);
        ASSERT_TRUE (swapper.isWatching());
        // Left as it crashed, the settings would be the file swapped in, too deep to look into.
        ASSERT_EQ (startAndClose (CloseRequest::plain, log), juce::String());
        EXPECT_TRUE (swapper.hasSwapped());
    }

    const auto left = leftIn (file);
    EXPECT_EQ (left.lastStateFile, "/home/me/set.xml");
    EXPECT_EQ (left.instanceId, instanceId);
    EXPECT_TRUE (linesOf (log).isEmpty()) << linesOf (log).joinIntoString ("\n");
}

// Settings that cannot be saved at exit (a file stands where their folder belongs) are reported
// in one line, and the file there is left as it was.
TEST (Standalone, SaysInOneLineThatItsSettingsCouldNotBeSavedAtExit)
{
    if (! vesk::test::hasDisplay())
        QUELIX_SKIP_WITHOUT_DISPLAY() << "the program needs a display";

    TemporaryHome home;
    const auto config = home.getFolder().getChildFile (".config");
    const auto log = home.getFolder().getChildFile ("log");
    ASSERT_TRUE (config.replaceWithText ("not a folder"));

    EXPECT_EQ (startAndClose (CloseRequest::plain, log), juce::String());

    const auto lines = linesOf (log);
    ASSERT_EQ (lines.size(), 1) << lines.joinIntoString ("\n");
    EXPECT_TRUE (lines[0].startsWith ("Quelix: the settings, the instrument's state among them, could not be saved to "
                                      + config.getChildFile ("Quelix.settings").getFullPathName() + ": its folder could not be made"))
        << lines[0];
    EXPECT_EQ (config.loadFileAsString(), "not a folder");
}
} // namespace
