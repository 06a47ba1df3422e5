#include "plugin/StandaloneSettings.h"
#include "instrument/AudioFixtures.h"
#include "support/HostileXml.h"
#include "support/LogCatcher.h"
#include "support/PathBytes.h"

#include <gtest/gtest.h>
#include <juce_data_structures/juce_data_structures.h>

#include <cstring>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace juce
{
// Files print as their paths in failures.
inline void PrintTo (const File& file, std::ostream* os) { *os << file.getFullPathName(); }
} // namespace juce

namespace
{
using namespace vesk;
using namespace vesk::testing;

using namespace hostile_xml;

bool isFifo (const juce::File& file)
{
    struct stat info {};
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISFIFO (info.st_mode);
}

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

// JUCE's binary settings body: a count, then the texts (name, value, name, ...) each ending in a
// zero byte, whether or not the count matches them.
juce::MemoryBlock binaryBody (int count, const juce::StringArray& texts)
{
    juce::MemoryOutputStream out;
    out.writeInt (count);
    for (const auto& text : texts)
        out.writeString (text);
    return out.getMemoryBlock();
}

enum class Form
{
    plain,  // "PROP" and the body
    zlib,   // "CPRP" and the body packed as JUCE packs it
    gzip    // "CPRP" and the body packed in gzip's form
};

juce::MemoryBlock binaryForm (Form form, const juce::MemoryBlock& body)
{
    juce::MemoryOutputStream file;
    if (form == Form::plain)
    {
        file.writeInt ((int) juce::ByteOrder::makeInt ('P', 'R', 'O', 'P'));
        file << body;
        return file.getMemoryBlock();
    }

    file.writeInt ((int) juce::ByteOrder::makeInt ('C', 'P', 'R', 'P'));
    {
        juce::GZIPCompressorOutputStream packed (file, 9, form == Form::gzip ? 15 + 16 : 0);
        packed << body;
    }
    return file.getMemoryBlock();
}

juce::MemoryBlock withoutLastBytes (juce::MemoryBlock block, size_t n)
{
    block.setSize (block.getSize() - n);
    return block;
}

juce::MemoryBlock followedBy (juce::MemoryBlock block, const char* bytes)
{
    block.append (bytes, std::strlen (bytes));
    return block;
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

    const auto twoValues = binaryBody (2, { "shouldMuteInput", "1", "audioSetup", setup });

    return {
        { "ordinary XML settings", text (xmlSettings ("audioSetup", setup)), false },
        { "XML settings with a saved state", text (xmlSettings ("filterState", validState)), false },
        { "audio setup stored as a child element", text ("<PROPERTIES><VALUE name=\"audioSetup\">" + setup + "</VALUE></PROPERTIES>"), false },
        { "binary settings", data (binarySettings ("audioSetup", setup)), false },
        { "packed binary settings", data (binarySettings ("filterState", validState, true)), false },
        { "no settings", [] (const juce::File&) {}, false },
        { "binary settings with no values", data (binaryForm (Form::plain, binaryBody (0, {}))), false },
        { "packed binary settings with no values", data (binaryForm (Form::zlib, binaryBody (0, {}))), false },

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
        // Binary settings that JUCE would not read whole, and so would overwrite with less at exit.
        { "binary settings holding their mark alone", data (binaryForm (Form::plain, {})), true },
        { "binary settings counting more values than they hold", data (binaryForm (Form::plain, binaryBody (3, { "a", "1", "b", "2" }))), true },
        { "binary settings counting fewer values than they hold", data (binaryForm (Form::plain, binaryBody (1, { "a", "1", "b", "2" }))), true },
        { "binary settings with a negative count", data (binaryForm (Form::plain, binaryBody (-1, {}))), true },
        { "binary settings whose last text has no end", data (binaryForm (Form::plain, withoutLastBytes (binaryBody (1, { "a", "1" }), 1))), true },
        { "binary settings with a value without a name", data (binaryForm (Form::plain, binaryBody (1, { "", "1" }))), true },
        { "binary settings naming a value twice", data (binaryForm (Form::plain, binaryBody (2, { "a", "1", "a", "2" }))), true },
        { "packed binary settings counting more values than they hold", data (binaryForm (Form::zlib, binaryBody (5, { "a", "1", "b", "2" }))), true },
        { "packed binary settings in gzip's form", data (binaryForm (Form::gzip, twoValues)), true },
        { "packed binary settings whose stream is garbage", data (juce::MemoryBlock ("CPRP\x13\x37garbage, not zlib", 24)), true },
        { "packed binary settings cut short", data (withoutLastBytes (binaryForm (Form::zlib, twoValues), 6)), true },
        { "packed binary settings with bytes after the stream", data (followedBy (binaryForm (Form::zlib, twoValues), "more")), true },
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

// Each refused settings file is moved aside under a name of its own, with a line saying why, and
// is kept there byte for byte; the ordinary ones stay where they are, untouched.
TEST (StandaloneSettings, RefusedSettingsFilesAreMovedAsideEachUnderItsOwnName)
{
    TempFolder temp;
    const auto file = temp.file ("Quelix.settings");
    int refusals = 0;

    for (const auto& c : settingsCases())
    {
        file.deleteFile();
        c.make (file);
        const bool regular = file.existsAsFile() && ! isFifo (file);
        juce::MemoryBlock before;
        if (regular)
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
        ++refusals;
        const auto aside = temp.file ("Quelix.settings.refused" + (refusals == 1 ? juce::String() : "." + juce::String (refusals)));
        ASSERT_FALSE (log.lines.isEmpty()) << c.what;
        EXPECT_TRUE (log.lines.joinIntoString ("\n").contains ("moved to " + aside.getFullPathName() + ".")) << log.lines.joinIntoString ("\n");
        if (regular)
        {
            juce::MemoryBlock kept;
            EXPECT_TRUE (aside.loadFileAsData (kept) && kept.getSize() == before.getSize()
                         && (before.isEmpty() || kept == before)) << c.what;
        }
    }
}

// A settings file whose comment holds lead bytes without their continuation bytes: JUCE once read
// on three bytes past the comment's end for each, into what any decoding sees as a second comment,
// and so took a value that no other reading of the file shows. Its checked copy reads each such
// byte as one character, as every reading does; the check refuses the file all the same.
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
        EXPECT_TRUE (juces.containsKey ("shown"));
        EXPECT_FALSE (juces.containsKey ("hidden"));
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
// Eleven refusals keep the ten newest refused files; the eleventh says which one went. Files
// that only look alike are not counted and stay.
TEST (StandaloneSettings, KeepsTheNewestRefusedFilesAndNamesTheOneThatWent)
{
    TempFolder temp;
    const auto file = temp.file ("Quelix.settings");
    const juce::StringArray others { "Quelix.settings.refused.02", "Quelix.settings.refused.x", "Other.settings.refused" };
    for (const auto& name : others)
        ASSERT_TRUE (temp.file (name).replaceWithText (name));

    const auto aside = [&] (int n) { return temp.file ("Quelix.settings.refused" + (n == 1 ? juce::String() : "." + juce::String (n))); };
    for (int n = 1; n <= refusedSettingsFilesKept + 1; ++n)
    {
        ASSERT_TRUE (file.replaceWithText ("<refused n=\"" + juce::String (n) + "\"/>"));
        LogCatcher log;
        ASSERT_EQ (setAsideRefusedSettings (file), SettingsFile::setAside);

        const bool overflows = n > refusedSettingsFilesKept;
        ASSERT_EQ (log.lines.size(), overflows ? 2 : 1) << log.lines.joinIntoString ("\n");
        if (overflows)
        {
            EXPECT_TRUE (log.lines[1].contains (aside (1).getFullPathName() + " was removed")) << log.lines[1];
        }
    }

    EXPECT_FALSE (aside (1).exists());
    for (int n = 2; n <= refusedSettingsFilesKept + 1; ++n)
        EXPECT_EQ (aside (n).loadFileAsString(), "<refused n=\"" + juce::String (n) + "\"/>") << n;
    for (const auto& name : others)
        EXPECT_EQ (temp.file (name).loadFileAsString(), name);
}

// Names that are not UTF-8 text beside the settings (a Latin-1 name unzipped as it is) are none of
// its refused files: the cleanup counts, keeps and removes only those, and leaves the others as
// they are.
TEST (StandaloneSettings, TheCleanupLeavesNamesThatAreNotUtf8AsTheyAre)
{
    using namespace vesk::test;
    TempFolder temp;
    const auto file = temp.file ("Quelix.settings");
    std::vector<std::string> others (namesNotUtf8());
    others.push_back ("Voil\xe0 the old settings");
    others.push_back ("Quelix.settings.refused.\xe0");
    for (const auto& name : others)
        ASSERT_TRUE (writeFileOfBytes (temp.dir, name, name)) << printable (name);

    for (int n = 1; n <= refusedSettingsFilesKept + 1; ++n)
    {
        ASSERT_TRUE (file.replaceWithText ("<refused/>"));
        ASSERT_EQ (setAsideRefusedSettings (file), SettingsFile::setAside);
    }

    EXPECT_FALSE (temp.file ("Quelix.settings.refused").exists());
    for (int n = 2; n <= refusedSettingsFilesKept + 1; ++n)
        EXPECT_TRUE (temp.file ("Quelix.settings.refused." + juce::String (n)).existsAsFile()) << n;
    for (const auto& name : others)
        EXPECT_EQ (contentOfBytes (temp.dir, name), name) << printable (name);
}

// A refused name taken between the look for a free one and the move (by another start of the
// program, say) is not overwritten: the file takes the next free name. Both ways of moving.
TEST (StandaloneSettings, AMoveAsideNeverReplacesANameTakenMeanwhile)
{
    for (auto how : { NoReplaceMove::rename, NoReplaceMove::linkThenUnlink })
    {
        TempFolder temp;
        const auto file = temp.file ("Quelix.settings");
        ASSERT_TRUE (file.replaceWithText ("refused"));
        ASSERT_TRUE (temp.file ("Quelix.settings.refused.3").replaceWithText ("taken"));
        ASSERT_EQ (::symlink ("nowhere", temp.file ("Quelix.settings.refused.4").getFullPathName().toRawUTF8()), 0);

        const auto aside = moveAsideFrom (file, 3, how);

        EXPECT_EQ (aside, temp.file ("Quelix.settings.refused.5"));
        EXPECT_EQ (aside.loadFileAsString(), "refused");
        EXPECT_FALSE (file.exists());
        EXPECT_EQ (temp.file ("Quelix.settings.refused.3").loadFileAsString(), "taken");
        EXPECT_TRUE (temp.file ("Quelix.settings.refused.4").isSymbolicLink());
        EXPECT_EQ (temp.file ("Quelix.settings.refused.4").getNativeLinkedTarget(), "nowhere");
    }
}

// Settings kept behind a symbolic link are checked at its target and saved through the link: the
// link stays a link, and its target gets the saved settings. Links lead by absolute or relative
// paths, through further links, or to a file not made yet; a loop, or a link to anything but a
// file, is taken as it is.
TEST (StandaloneSettings, SettingsBehindASymbolicLinkAreCheckedAndSavedAtItsTarget)
{
    TempFolder temp;
    const auto config = temp.file ("config");
    const auto dots = temp.file ("dots");
    ASSERT_TRUE (config.createDirectory() && dots.createDirectory());
    const auto link = config.getChildFile ("Quelix.settings");
    const auto target = dots.getChildFile ("Quelix.settings");
    const auto makeLink = [] (const juce::File& at, const juce::String& to) {
        return ::symlink (to.toRawUTF8(), at.getFullPathName().toRawUTF8()) == 0;
    };

    struct Case
    {
        const char* what;
        std::function<void()> make;
        juce::File expected;
    };
    const Case cases[] = {
        { "a plain file", [&] { link.replaceWithText (xmlSettings ("a", "1")); }, link },
        { "no file", [] {}, link },
        { "an absolute link", [&] { target.replaceWithText (xmlSettings ("a", "1")); makeLink (link, target.getFullPathName()); }, target },
        { "a relative link", [&] { target.replaceWithText (xmlSettings ("a", "1")); makeLink (link, "../dots/Quelix.settings"); }, target },
        { "a link to a link", [&] { target.replaceWithText (xmlSettings ("a", "1")); makeLink (dots.getChildFile ("current"), "Quelix.settings"); makeLink (link, "../dots/current"); }, target },
        { "a link to a file not made yet", [&] { makeLink (link, "../dots/Quelix.settings"); }, target },
        { "a loop of links", [&] { makeLink (link, "Quelix.settings"); }, link },
        { "a link to a folder", [&] { makeLink (link, dots.getFullPathName()); }, link },
    };

    for (const auto& c : cases)
    {
        for (const auto& f : { link, target, dots.getChildFile ("current") })
            ::unlink (f.getFullPathName().toRawUTF8());
        c.make();
        EXPECT_EQ (followSettingsLink (link), c.expected) << c.what;
    }

    // Saved through the link: the program hands JUCE the target, which replaces the file there.
    ::unlink (link.getFullPathName().toRawUTF8());
    ASSERT_TRUE (makeLink (link, "../dots/Quelix.settings"));
    for (const bool refusedFirst : { false, true })
    {
        ASSERT_TRUE (target.replaceWithText (refusedFirst ? "<Quelix/>" : xmlSettings ("a", "1")));
        LogCatcher log;
        const auto file = followSettingsLink (link);
        ASSERT_EQ (file, target);
        EXPECT_EQ (setAsideRefusedSettings (file), refusedFirst ? SettingsFile::setAside : SettingsFile::usable);
        if (refusedFirst)
        {
            EXPECT_TRUE (dots.getChildFile ("Quelix.settings.refused").existsAsFile()) << "kept beside its target";
        }

        {
            juce::PropertiesFile settings (file, {});
            EXPECT_EQ (settings.getValue ("a"), refusedFirst ? "" : "1");
            settings.setValue ("filterState", "saved");
        }
        EXPECT_TRUE (link.isSymbolicLink()) << refusedFirst;
        EXPECT_EQ (link.getLinkedTarget(), target);
        const auto saved = juce::parseXML (target);
        ASSERT_NE (saved, nullptr);
        EXPECT_NE (saved->toString().indexOf ("saved"), -1) << saved->toString();
    }
}

} // namespace
