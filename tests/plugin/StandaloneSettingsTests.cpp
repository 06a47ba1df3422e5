#include "plugin/StandaloneSettings.h"
#include "instrument/AudioFixtures.h"
#include "support/HostileXml.h"
#include "support/LogCatcher.h"

#include <gtest/gtest.h>
#include <juce_data_structures/juce_data_structures.h>

#include <functional>

namespace
{
using namespace vesk;
using namespace vesk::testing;

using namespace hostile_xml;

juce::String quoteTrick (int depth)
{
    return "<r>" + quoteInClosingTag (depth) + "</r>";
}

juce::String commentTrick (int depth)
{
    return "<r>" + strayClosingTagsInComment (depth) + "</r>";
}

// A saved state as the program keeps it: JUCE's binary XML form in base 64.
juce::String stateHolding (const juce::String& text)
{
    return binaryXml (text).toBase64Encoding();
}

struct SettingsCase
{
    const char* what;
    std::function<void (const juce::File&)> make;
    bool refused;
};

// Settings holding count values of distinct names, in JUCE's XML or binary form.
juce::MemoryBlock manyValues (int count, bool xml)
{
    juce::MemoryOutputStream out;
    if (xml)
    {
        out << "<PROPERTIES>";
        for (int i = 0; i < count; ++i)
            out << "<VALUE name=\"k" << i << "\" val=\"1\"/>";
        out << "</PROPERTIES>";
        return out.getMemoryBlock();
    }
    out.writeInt ((int) juce::ByteOrder::makeInt ('P', 'R', 'O', 'P'));
    out.writeInt (count);
    for (int i = 0; i < count; ++i)
    {
        out.writeString ("k" + juce::String (i));
        out.writeString ("1");
    }
    return out.getMemoryBlock();
}

// Every settings file the program may meet: ordinary ones in each of JUCE's forms, and hostile
// ones in each place JUCE would parse XML from.
std::vector<SettingsCase> settingsCases()
{
    const auto validState = stateHolding ("<Quelix guiw=\"800\"/>");
    const juce::String setup ("<DEVICESETUP deviceType=\"ALSA\"/>");
    auto text = [] (const juce::String& t) { return [t] (const juce::File& f) { f.replaceWithText (t); }; };
    auto data = [] (const juce::MemoryBlock& m) { return [m] (const juce::File& f) { f.replaceWithData (m.getData(), m.getSize()); }; };
    auto bytes = [data] (const std::string& b) { return data (juce::MemoryBlock (b.data(), b.size())); };
    // A saved state whose comment after the root holds lead bytes without their continuation bytes.
    auto leadBytesState = [] (int groups) { return binaryXml ("<Quelix guiw=\"640\"/>" + leadBytesInComment (groups)).toBase64Encoding(); };

    return {
        { "ordinary XML settings", text (xmlSettings ("audioSetup", setup)), false },
        { "XML settings with a saved state", text (xmlSettings ("filterState", validState)), false },
        { "audio setup stored as a child element", text ("<PROPERTIES><VALUE name=\"audioSetup\">" + setup + "</VALUE></PROPERTIES>"), false },
        { "binary settings", data (binarySettings ("audioSetup", setup)), false },
        { "packed binary settings", data (binarySettings ("filterState", validState, true)), false },
        { "no settings", [] (const juce::File&) {}, false },

        { "settings, quote trick at 300 levels", text ("<PROPERTIES>" + quoteTrick (300) + "</PROPERTIES>"), true },
        { "settings, quote trick at 30,000 levels", text ("<PROPERTIES>" + quoteTrick (30000) + "</PROPERTIES>"), true },
        { "settings, comment trick at 300 levels", text ("<PROPERTIES>" + commentTrick (300) + "</PROPERTIES>"), true },
        { "settings, comment trick at 30,000 levels", text ("<PROPERTIES>" + commentTrick (30000) + "</PROPERTIES>"), true },
        { "settings with a self-referencing entity", text (R"(<!DOCTYPE P [<!ENTITY e "&e;&e;">]><PROPERTIES><VALUE name="x" val="&e;"/></PROPERTIES>)"), true },
        { "saved state, quote trick at 30,000 levels", text (xmlSettings ("filterState", stateHolding (quoteTrick (30000)))), true },
        { "saved state, comment trick at 300 levels", text (xmlSettings ("filterState", stateHolding (commentTrick (300)))), true },
        { "saved state that is not a state", text (xmlSettings ("filterState", juce::MemoryBlock ("junk", 4).toBase64Encoding())), true },
        { "escaped audio setup, quote trick at 30,000 levels", text (xmlSettings ("audioSetup", quoteTrick (30000))), true },
        { "escaped audio setup, comment trick at 300 levels", text (xmlSettings ("audioSetup", "  " + commentTrick (300))), true },
        { "binary settings, audio setup 100,000 levels deep", data (binarySettings ("audioSetup", nested (100000))), true },
        { "binary settings, audio setup with a self-referencing entity", data (binarySettings ("audioSetup", selfReferencingSetup)), true },
        { "binary settings, quote trick at 300 levels", data (binarySettings ("audioSetup", quoteTrick (300))), true },
        { "binary settings, saved state with the comment trick", data (binarySettings ("filterState", stateHolding (commentTrick (30000)))), true },
        { "packed binary settings, audio setup 100,000 levels deep", data (binarySettings ("audioSetup", nested (100000), true)), true },
        // JUCE's writer crashes writing this value on one line as it loads the settings.
        { "audio setup with an element after text", text ("<PROPERTIES><VALUE name=\"audioSetup\"><a>x<b><c/></b></a></VALUE></PROPERTIES>"), true },
        { "another XML document", text ("<Quelix/>"), true },
        { "a FIFO", [] (const juce::File& f) { ASSERT_TRUE (makeFifo (f)); }, true },

        // Bytes that are not UTF-8, which JUCE reads as UTF-8 unchecked.
        { "UTF-8 settings with a byte order mark and accents", bytes ("\xef\xbb\xbf" + xmlSettings ("lastFile", "caf\xc3\xa9.wav").toStdString()), false },
        { "settings, lead bytes in a comment hiding 100,000 levels", bytes ("<PROPERTIES>" + hiddenBehindLeadBytes (10, nested (100000).toStdString()) + "</PROPERTIES>"), true },
        { "settings, a value cut inside a character at the end", bytes (xmlSettings ("lastFile", "x").toStdString() + "\xe2\x82"), true },
        { "settings, a lone continuation byte in a value", bytes ("<PROPERTIES><VALUE name=\"x\" val=\"\x80\"/></PROPERTIES>"), true },
        { "settings in Latin-1", bytes ("<PROPERTIES><VALUE name=\"lastFile\" val=\"caf\xe9.wav\"/></PROPERTIES>"), true },
        { "settings in UTF-16", [] (const juce::File& f) { f.replaceWithText (xmlSettings ("x", "1"), true, true, nullptr); }, true },
        { "saved state, 100,000 lead bytes in a comment", text (xmlSettings ("filterState", leadBytesState (100000))), true },
        { "saved state, 10 lead bytes in a comment", text (xmlSettings ("filterState", leadBytesState (10))), true },
        { "binary settings, saved state with lead bytes in a comment", data (binarySettings ("filterState", leadBytesState (100000))), true },
        { "packed binary settings, saved state with lead bytes in a comment", data (binarySettings ("filterState", leadBytesState (10), true)), true },
        { "binary settings, a value of lead bytes", data (binarySettings ("lastFile", std::string ("\xf1" "aaa\xf1"))), true },
        { "binary settings, an encoded surrogate in a value", data (binarySettings ("lastFile", std::string ("\xed\xa0\x80"))), true },

        // JUCE searches its values for each one it adds: 100,000 took over a minute.
        { "XML settings of 1024 values", data (manyValues (1024, true)), false },
        { "binary settings of 1024 values", data (manyValues (1024, false)), false },
        { "XML settings of 100,000 values", data (manyValues (100000, true)), true },
        { "binary settings of 100,000 values", data (manyValues (100000, false)), true },
    };
}

// Each refused settings file is moved aside under a name of its own, with a line saying why; the
// ordinary ones stay where they are, untouched.
TEST (StandaloneSettings, RefusedSettingsFilesAreMovedAsideEachUnderItsOwnName)
{
    TempFolder temp;
    const auto file = temp.file ("Quelix.settings");
    juce::StringArray asideNames;

    for (const auto& c : settingsCases())
    {
        file.deleteFile();
        c.make (file);
        juce::MemoryBlock before;
        if (! c.refused)
            file.loadFileAsData (before);

        LogCatcher log;
        EXPECT_EQ (setAsideRefusedSettings (file), c.refused ? SettingsFile::setAside : SettingsFile::usable) << c.what;

        if (! c.refused)
        {
            juce::MemoryBlock after;
            file.loadFileAsData (after);
            // JUCE compares two empty blocks through a null pointer, so empty ones are not compared.
            EXPECT_TRUE (after.getSize() == before.getSize() && (before.isEmpty() || after == before)) << c.what;
            EXPECT_TRUE (log.lines.isEmpty()) << c.what << ": " << log.lines.joinIntoString ("\n");
            continue;
        }

        EXPECT_FALSE (file.exists() || file.isSymbolicLink()) << c.what;
        const auto expectedName = "Quelix.settings.refused" + (asideNames.isEmpty() ? juce::String() : "." + juce::String (asideNames.size() + 1));
        asideNames.add (expectedName);
        ASSERT_FALSE (log.lines.isEmpty()) << c.what;
        EXPECT_TRUE (log.lines[log.lines.size() - 1].contains ("moved to " + temp.file (expectedName).getFullPathName())) << log.lines.joinIntoString ("\n");
    }

    // Every refused file is still there, as it was.
    for (const auto& name : asideNames)
        EXPECT_TRUE (temp.file (name).exists() || temp.file (name).isSymbolicLink()) << name;
    EXPECT_TRUE (temp.file ("Quelix.settings.refused.2").existsAsFile());
    juce::MemoryBlock first;
    temp.file ("Quelix.settings.refused").loadFileAsData (first);
    EXPECT_TRUE (first.toString().startsWith ("<PROPERTIES><r><w></w \"><a>"));
}

// A settings file whose comment holds lead bytes without their continuation bytes: JUCE reads on
// three bytes past the comment's end for each, into what any decoding sees as a second comment,
// and so takes a value that no other reading of the file shows. The check refuses the file.
TEST (StandaloneSettings, BytesThatJuceReadsAsAnotherTextAreRefused)
{
    TempFolder temp;
    const auto file = temp.file ("Quelix.settings");
    const auto settings = "<PROPERTIES><VALUE name=\"shown\" val=\"1\"/>"
                        + hiddenBehindLeadBytes (10, "<VALUE name=\"hidden\" val=\"1\"/>") + "</PROPERTIES>";
    ASSERT_TRUE (file.replaceWithData (settings.data(), settings.size()));

    {
        juce::PropertiesFile::Options options;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        juce::PropertiesFile juces (file, options);
        EXPECT_TRUE (juces.containsKey ("shown") && juces.containsKey ("hidden"));
    }

    LogCatcher log;
    EXPECT_EQ (setAsideRefusedSettings (file), SettingsFile::setAside);
    ASSERT_EQ (log.lines.size(), 1);
    EXPECT_TRUE (log.lines[0].contains ("was ignored: it is not UTF-8 text: a sequence cut short at byte 45 (0xF1)")) << log.lines[0];
}

// A refused file that cannot be moved aside (a file of the system's own here) is reported and
// must then be kept away from JUCE entirely.
TEST (StandaloneSettings, ARefusedFileThatCannotBeMovedIsKeptAway)
{
    const juce::File system ("/proc/version");
    if (! system.existsAsFile())
        GTEST_SKIP() << "no /proc";

    LogCatcher log;
    EXPECT_EQ (setAsideRefusedSettings (system), SettingsFile::keepAway);
    ASSERT_FALSE (log.lines.isEmpty());
    EXPECT_TRUE (log.lines[0].contains ("could not be moved aside")) << log.lines[0];
}
} // namespace
