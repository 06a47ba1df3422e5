#include "StandaloneProgram.h"

#include "tests/frame/TemporaryHome.h"
#include "tests/support/HostileXml.h"
#include "tests/support/WindowSystem.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

namespace
{
// Settings files that JUCE's XML reader would crash on, in every place it would read XML from:
// the saved state ("filterState"), the settings' own XML, the escaped audio setup, and binary
// settings ("PROP") whose audio setup nests 100,000 deep or names a self-referencing entity; and
// bytes that are not UTF-8, on which it steps past the end of a comment: 100,000 nested elements
// hidden behind such a comment in the settings, and a saved state with 100,000 such bytes in XML
// and binary settings. The
// stand-alone program starts with each, shows its window and quits cleanly; each refused file is
// kept beside the settings under a name of its own and is still there, as written, afterwards.
TEST (Standalone, StartsDespiteHostileSettingsAndKeepsEachRefusedFile)
{
    if (! vesk::test::hasDisplay())
        GTEST_SKIP() << "the program needs a display";
#if defined(__SANITIZE_ADDRESS__)
    // Fourteen starts of the whole program in the sanitizer build outlast this test's budget on a
    // busy machine; the settings check itself runs under the sanitizers in StandaloneSettings.*.
    GTEST_SKIP() << "the Release build starts the program with each file";
#endif

    using namespace hostile_xml;
    const auto quote = "<r>" + quoteInClosingTag (30000) + "</r>";
    const auto comment = "<r>" + strayClosingTagsInComment (30000) + "</r>";
    auto state = [] (const juce::String& text) { return binaryXml ("<Quelix guiw=\"640\">" + text + "</Quelix>").toBase64Encoding(); };
    auto bytes = [] (const juce::String& text) { return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()); };
    auto raw = [] (const std::string& b) { return juce::MemoryBlock (b.data(), b.size()); };
    const auto leadBytesState = binaryXml ("<Quelix guiw=\"640\"/>" + leadBytesInComment (100000)).toBase64Encoding();

    const std::pair<const char*, juce::MemoryBlock> cases[] = {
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
    };

    TemporaryHome home;
    const auto file = home.getFolder().getChildFile (".config/Quelix.settings");
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    for (const auto& [what, settings] : cases)
    {
        ASSERT_TRUE (file.replaceWithData (settings.getData(), settings.getSize()));
        EXPECT_EQ (startAndClose(), juce::String()) << what;
    }

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto aside = file.getSiblingFile ("Quelix.settings.refused" + (i == 0 ? juce::String() : "." + juce::String (i + 1)));
        juce::MemoryBlock kept;
        EXPECT_TRUE (aside.loadFileAsData (kept) && kept == cases[i].second) << cases[i].first << ": " << aside.getFullPathName();
    }
}
} // namespace
