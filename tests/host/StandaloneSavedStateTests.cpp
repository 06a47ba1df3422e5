#include "StandaloneProgram.h"

#include "tests/frame/TemporaryHome.h"
#include "tests/support/HostileXml.h"
#include "tests/support/WantSkips.h"
#include "tests/support/WindowSystem.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_core/juce_core.h>

#include <unistd.h>
#include <vector>

namespace
{
using SettingsCase = std::pair<const char*, juce::MemoryBlock>;

// Starts the stand-alone program once with each settings file, each of which it must refuse: it
// starts, shows its window and quits cleanly, and the refused file is kept beside the settings
// under the next name, as written.
void startWithEachRefused (const std::vector<SettingsCase>& cases)
{
    TemporaryHome home;
    const auto file = home.getFolder().getChildFile (".config/Quelix.settings");
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    for (size_t i = 0; i < cases.size(); ++i)
    {
        const auto& [what, settings] = cases[i];
        ASSERT_TRUE (file.replaceWithData (settings.getData(), settings.getSize()));
        EXPECT_EQ (startAndClose(), juce::String()) << what;

        const auto aside = file.getSiblingFile ("Quelix.settings.refused" + (i == 0 ? juce::String() : "." + juce::String (i + 1)));
        juce::MemoryBlock kept;
        EXPECT_TRUE (aside.loadFileAsData (kept) && kept == settings) << what << ": " << aside.getFullPathName();
    }
}

bool skipsStarts()
{
#if defined(__SANITIZE_ADDRESS__)
    return true;
#else
    return false;
#endif
}

// Settings files that JUCE's XML reader would crash on, in every place it would read XML from:
// the saved state ("filterState"), the settings' own XML, the escaped audio setup, and binary
// settings ("PROP") whose audio setup nests 100,000 deep or names a self-referencing entity; and
// bytes that are not UTF-8, on which it steps past the end of a comment: 100,000 nested elements
// hidden behind such a comment in the settings, and a saved state with 100,000 such bytes in XML
// and binary settings; and a saved state whose size JUCE's reader would take as about 2^64 bytes,
// in both forms.
TEST (Standalone, StartsDespiteHostileSettingsAndKeepsEachRefusedFile)
{
    if (! vesk::test::hasDisplay())
        QUELIX_SKIP_WITHOUT_DISPLAY() << "the program needs a display";
    // Fourteen starts of the whole program in the sanitizer build outlast this test's budget on a
    // busy machine; the settings check itself runs under the sanitizers in StandaloneSettings.*.
    if (skipsStarts())
        GTEST_SKIP() << "the Release build starts the program with each file";

    using namespace hostile_xml;
    const auto quote = "<r>" + quoteInClosingTag (30000) + "</r>";
    const auto comment = "<r>" + strayClosingTagsInComment (30000) + "</r>";
    auto state = [] (const juce::String& text) { return binaryXml ("<Quelix guiw=\"640\">" + text + "</Quelix>").toBase64Encoding(); };
    auto bytes = [] (const juce::String& text) { return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()); };
    auto raw = [] (const std::string& b) { return juce::MemoryBlock (b.data(), b.size()); };
    const auto leadBytesState = binaryXml ("<Quelix guiw=\"640\"/>" + leadBytesInComment (100000)).toBase64Encoding();

    startWithEachRefused ({
        { "saved state, quote trick", bytes (xmlSettings ("filterState", state (quoteInClosingTag (30000)))) },
        { "saved state, comment trick", bytes (xmlSettings ("filterState", state (strayClosingTagsInComment (30000)))) },
        { "saved state of 30,000 nested elements", bytes (xmlSettings ("filterState", state (nested (30000)))) },
        { "saved state with a self-referencing entity", bytes (xmlSettings ("filterState", binaryXml (R"(<!DOCTYPE Q [<!ENTITY e "&e;&e;">]><Quelix note="&e;"/>)").toBase64Encoding())) },
        { "settings, quote trick", bytes ("<PROPERTIES>" + quote + "</PROPERTIES>") },
        { "settings, comment trick", bytes ("<PROPERTIES>" + comment + "</PROPERTIES>") },
        { "settings with a self-referencing entity", bytes (R"(<!DOCTYPE P [<!ENTITY e "&e;&e;">]><PROPERTIES><VALUE name="x" val="&e;"/></PROPERTIES>)") },
        { "escaped audio setup, quote trick", bytes (xmlSettings ("audioSetup", quote)) },
        { "escaped audio setup, comment trick", bytes (xmlSettings ("audioSetup", comment)) },
        { "binary settings, audio setup 100,000 levels deep", binarySettings ("audioSetup", nested (100000)) },
        { "binary settings, audio setup with a self-referencing entity", binarySettings ("audioSetup", selfReferencingSetup) },
        { "settings, lead bytes in a comment hiding 100,000 levels", raw ("<PROPERTIES>" + hiddenBehindLeadBytes (10, nested (100000).toStdString()) + "</PROPERTIES>") },
        { "saved state, 100,000 lead bytes in a comment", bytes (xmlSettings ("filterState", leadBytesState)) },
        { "binary settings, saved state with 100,000 lead bytes in a comment", binarySettings ("filterState", leadBytesState) },
        { "saved state of size -1", bytes (xmlSettings ("filterState", "-1.AAAA")) },
        { "binary settings, saved state of a size past an int", binarySettings ("filterState", "4294967295.AAAA") },
    });
}

// Binary settings that JUCE would read only in part, and then overwrite at exit with what it
// read: a packed stream of garbage or in gzip's form, and counts that say more values than follow.
TEST (Standalone, StartsDespiteUnreadableBinarySettingsAndKeepsThem)
{
    if (! vesk::test::hasDisplay())
        QUELIX_SKIP_WITHOUT_DISPLAY() << "the program needs a display";
    if (skipsStarts())
        GTEST_SKIP() << "the Release build starts the program with each file";

    const auto packed = hostile_xml::binarySettings ("audioSetup", "<DEVICESETUP/>", true);
    juce::MemoryBlock gzipped ("CPRP", 4);
    {
        juce::MemoryOutputStream out (gzipped, true);
        juce::GZIPCompressorOutputStream gzip (out, 9, 15 + 16);
        const auto plain = hostile_xml::binarySettings ("audioSetup", "<DEVICESETUP/>");
        gzip.write (plain.begin() + 4, plain.getSize() - 4);
    }
    // The count of values is the first thing after the mark: 2 becomes 9.
    auto overcounted = hostile_xml::binarySettings ("audioSetup", "<DEVICESETUP/>");
    overcounted[4] = 9;

    startWithEachRefused ({
        { "packed binary settings whose stream is garbage", juce::MemoryBlock ("CPRPnot a zlib stream", 20) },
        { "packed binary settings in gzip's form", gzipped },
        { "packed binary settings cut short", juce::MemoryBlock (packed.getData(), packed.getSize() - 6) },
        { "binary settings counting more values than they hold", overcounted },
    });
}

// Settings kept behind a symbolic link (in a user's dotfiles) are saved through it: after a start
// the link is still a link and its target holds the saved state.
TEST (Standalone, SavesItsSettingsThroughASymbolicLink)
{
    if (! vesk::test::hasDisplay())
        QUELIX_SKIP_WITHOUT_DISPLAY() << "the program needs a display";

    TemporaryHome home;
    const auto link = home.getFolder().getChildFile (".config/Quelix.settings");
    const auto target = home.getFolder().getChildFile ("dotfiles/Quelix.settings");
    ASSERT_TRUE (link.getParentDirectory().createDirectory() && target.getParentDirectory().createDirectory());
    ASSERT_TRUE (target.replaceWithText (hostile_xml::xmlSettings ("shouldMuteInput", "1")));
    ASSERT_EQ (::symlink ("../dotfiles/Quelix.settings", link.getFullPathName().toRawUTF8()), 0);

    EXPECT_EQ (startAndClose(), juce::String());

    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_EQ (link.getNativeLinkedTarget(), "../dotfiles/Quelix.settings");
    const auto saved = juce::parseXML (target);
    ASSERT_NE (saved, nullptr) << target.loadFileAsString();
    EXPECT_NE (saved->getChildByAttribute ("name", "filterState"), nullptr) << saved->toString();
}

// A saved state and its current preset file, each with a sentence before its elements: the program
// restores the state, opens its editor (whose preset bar reads the file to compare it with the
// state) and quits cleanly, and the state it saves holds no sentence.
TEST (Standalone, StartsWithAStateAndAPresetFileHoldingTextBeforeTheirElements)
{
    if (! vesk::test::hasDisplay())
        QUELIX_SKIP_WITHOUT_DISPLAY() << "the program needs a display";

    TemporaryHome home;
    const auto preset = home.getFolder().getChildFile (".config/Vesk/Quelix/presets/edited.xml");
    ASSERT_TRUE (preset.getParentDirectory().createDirectory());
    const juce::String engine = "<scratcherscratcher type=\"scratcher\" startpos=\"0.5\"><timeparameter type=\"parameter\" value=\"0.4\"/></scratcherscratcher>";
    ASSERT_TRUE (preset.replaceWithText ("<preset type=\"Quelix\" name=\"edited\">My favourite scratch. " + engine + "</preset>"));

    const auto state = "<Quelix guiw=\"640\" guih=\"480\">A sentence.<presetlistbase type=\"Quelix\" lastfile=\""
                     + preset.getFullPathName() + "\"><preset type=\"Quelix\" name=\"edited\">My favourite scratch. " + engine
                     + "</preset></presetlistbase></Quelix>";
    const auto settings = home.getFolder().getChildFile (".config/Quelix.settings");
    ASSERT_TRUE (settings.replaceWithText (hostile_xml::xmlSettings ("filterState", hostile_xml::binaryXml (state).toBase64Encoding())));

    EXPECT_EQ (startAndClose(), juce::String());

    const auto saved = juce::parseXML (settings);
    ASSERT_NE (saved, nullptr) << settings.loadFileAsString();
    auto* value = saved->getChildByAttribute ("name", "filterState");
    ASSERT_NE (value, nullptr) << saved->toString();
    juce::MemoryBlock block;
    ASSERT_TRUE (block.fromBase64Encoding (value->getStringAttribute ("val")));
    const auto savedState = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    ASSERT_NE (savedState, nullptr);
    const auto text = savedState->toString();
    EXPECT_FALSE (text.contains ("favourite") || text.contains ("sentence")) << text;
    EXPECT_TRUE (text.contains ("startpos=\"0.5\"")) << text;
}
} // namespace
