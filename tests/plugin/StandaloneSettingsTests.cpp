#include "plugin/StandaloneSettings.h"
#include "framework/objects/BoundedFile.h"
#include "framework/objects/ReplacedFile.h"
#include "instrument/AudioFixtures.h"
#include "support/AsOrdinaryUser.h"
#include "support/DiskSyncs.h"
#include "support/HostileXml.h"
#include "support/LogCatcher.h"
#include "support/PathBytes.h"
#include "support/SettingsFiles.h"

#include <gtest/gtest.h>
#include <juce_data_structures/juce_data_structures.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <fcntl.h>
#include <sys/file.h>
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
        // JUCE sets aside the size before the dot first: a negative one, or one past an int, asked
        // for about 2^64 bytes and ended the program; one of 2 GiB behind a few bytes of text.
        { "saved state of size -1", text (xmlSettings ("filterState", "-1.AAAA")), true },
        { "binary settings, saved state of a size past an int", data (binarySettings ("filterState", "4294967295.AAAA")), true },
        { "saved state of a size its text cannot hold", text (xmlSettings ("filterState", "2147483647." + validState.fromFirstOccurrenceOf (".", false, false))), true },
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
        // Written on one line as the settings are read: JUCE's own writer crashed on it.
        { "audio setup with an element after text", text ("<PROPERTIES><VALUE name=\"audioSetup\"><a>x<b><c/></b></a></VALUE></PROPERTIES>"), false },
        { "another XML document", text ("<Quelix/>"), true },
        { "a FIFO", [] (const juce::File& f) { ASSERT_TRUE (makeFifo (f)); }, true },
        { "a folder", [] (const juce::File& f) { ASSERT_TRUE (f.createDirectory()); }, true },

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

// Each refused settings file is moved aside under a name of its own, with one line saying why,
// and is kept there byte for byte; the ordinary ones stay where they are, untouched.
TEST (StandaloneSettings, RefusedSettingsFilesAreMovedAsideEachUnderItsOwnName)
{
    TempFolder temp;
    const auto file = temp.file ("Quelix.settings");
    int refusals = 0, refusedFiles = 0;

    for (const auto& c : settingsCases())
    {
        file.deleteFile();
        c.make (file);
        const bool regular = file.existsAsFile() && ! isFifo (file);
        const bool folder = file.isDirectory();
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
        refusedFiles += folder ? 0 : 1;
        const auto aside = temp.file ("Quelix.settings.refused" + (refusals == 1 ? juce::String() : "." + juce::String (refusals)));
        // The refusal's one line, and one for the oldest refused file removed beyond the newest
        // kept. A folder moved aside is not counted among them, nor removed.
        const bool removes = ! folder && refusedFiles > refusedSettingsFilesKept;
        ASSERT_EQ (log.lines.size(), removes ? 2 : 1) << c.what << ": " << log.lines.joinIntoString ("\n");
        if (folder)
        {
            EXPECT_TRUE (aside.isDirectory());
        }
        EXPECT_TRUE (log.lines[0].contains ("moved to " + aside.getFullPathName() + ".")) << log.lines[0];
        if (! regular)
        {
            EXPECT_TRUE (log.lines[0].contains ("was ignored: it is not a regular file;")) << log.lines[0];
        }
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
    EXPECT_TRUE (log.lines[0].contains ("was ignored: it is not UTF-8 text: a malformed sequence at byte 45 (0xF1)")) << log.lines[0];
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
// that only look alike are not counted and stay. Every line goes through the log's writer: the
// folder's name, which comes from outside (HOME), holds a terminal's escape sequence, a line
// break that would forge a line of its own, and U+202E, which would show the rest backwards.
TEST (StandaloneSettings, KeepsTheNewestRefusedFilesAndNamesTheOneThatWent)
{
    TempFolder temp;
    const auto folder = temp.file (juce::String::fromUTF8 ("\x1b[2K\r\nQuelix: forged \xe2\x80\xae" "enil"));
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile ("Quelix.settings");
    const juce::StringArray others { "Quelix.settings.refused.02", "Quelix.settings.refused.x", "Other.settings.refused" };
    for (const auto& name : others)
        ASSERT_TRUE (folder.getChildFile (name).replaceWithText (name));

    const auto aside = [&] (int n) { return folder.getChildFile ("Quelix.settings.refused" + (n == 1 ? juce::String() : "." + juce::String (n))); };
    for (int n = 1; n <= refusedSettingsFilesKept + 1; ++n)
    {
        ASSERT_TRUE (file.replaceWithText ("<refused n=\"" + juce::String (n) + "\"/>"));
        LogCatcher log;
        ASSERT_EQ (setAsideRefusedSettings (file), SettingsFile::setAside);

        const bool overflows = n > refusedSettingsFilesKept;
        ASSERT_EQ (log.lines.size(), overflows ? 2 : 1) << log.lines.joinIntoString ("\n");
        if (overflows)
        {
            EXPECT_TRUE (log.lines[1].startsWith ("Quelix: " + escapeControlCharacters (aside (1).getFullPathName()) + " was removed")) << log.lines[1];
        }
        for (const auto& line : log.lines)
            for (auto p = line.getCharPointer(); ! p.isEmpty();)
            {
                const auto c = p.getAndAdvance();
                EXPECT_FALSE (c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x202e) << line;
            }
    }

    EXPECT_FALSE (aside (1).exists());
    for (int n = 2; n <= refusedSettingsFilesKept + 1; ++n)
        EXPECT_EQ (aside (n).loadFileAsString(), "<refused n=\"" + juce::String (n) + "\"/>") << n;
    for (const auto& name : others)
        EXPECT_EQ (folder.getChildFile (name).loadFileAsString(), name);
}

// Every refused file counts toward those kept, whatever its number: after one planted with a
// number of nine digits, or beyond what 32 or 64 bits hold, each refusal is numbered on above it,
// and twelve refusals leave the ten newest, the planted one gone.
TEST (StandaloneSettings, EveryRefusedFileCountsWhateverItsNumber)
{
    const std::pair<const char*, const char*> plantedAndNext[] = {
        { "999999999", "1000000000" },
        { "4294967295", "4294967296" },
        { "18446744073709551615", "18446744073709551616" },
        { "99999999999999999999999999999999", "100000000000000000000000000000000" },
    };
    for (const auto& [planted, next] : plantedAndNext)
    {
        SCOPED_TRACE (planted);
        TempFolder temp;
        const auto file = temp.file ("Quelix.settings");
        ASSERT_TRUE (temp.file ("Quelix.settings.refused." + juce::String (planted)).replaceWithText ("planted"));

        for (int n = 1; n <= 12; ++n)
        {
            ASSERT_TRUE (file.replaceWithText ("<refused n=\"" + juce::String (n) + "\"/>"));
            LogCatcher log;
            ASSERT_EQ (setAsideRefusedSettings (file), SettingsFile::setAside);
            if (n == 1)
            {
                EXPECT_TRUE (log.lines[0].contains ("moved to " + temp.file ("Quelix.settings.refused." + juce::String (next)).getFullPathName()))
                    << log.lines[0];
            }
        }

        juce::StringArray kept;
        for (const auto& entry : std::filesystem::directory_iterator (temp.dir.getFullPathName().toStdString()))
            kept.add (juce::File (entry.path().string()).loadFileAsString());
        kept.sort (true);
        juce::StringArray newest;
        for (int n = 3; n <= 12; ++n)
            newest.add ("<refused n=\"" + juce::String (n) + "\"/>");
        newest.sort (true);
        EXPECT_EQ (kept, newest);
    }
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

        const auto aside = moveAsideFrom (file, "3", how);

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
        EXPECT_EQ (followLinkToFile (link), c.expected) << c.what;
    }

    // Saved through the link: the program's settings are read and saved at the target, whose
    // file the save replaces.
    ::unlink (link.getFullPathName().toRawUTF8());
    ASSERT_TRUE (makeLink (link, "../dots/Quelix.settings"));
    for (const bool refusedFirst : { false, true })
    {
        ASSERT_TRUE (target.replaceWithText (refusedFirst ? "<Quelix/>" : xmlSettings ("a", "1")));
        LogCatcher log;
        {
            const auto settings = StandaloneSettings::open (link);
            EXPECT_EQ (settings->getFile(), target);
            EXPECT_EQ (settings->getValue ("a"), refusedFirst ? "" : "1");
            settings->setValue ("filterState", "saved");
            EXPECT_TRUE (settings->saveIfNeeded());
        }
        EXPECT_EQ (log.lines.size(), refusedFirst ? 1 : 0);
        if (refusedFirst)
        {
            EXPECT_TRUE (dots.getChildFile ("Quelix.settings.refused").existsAsFile()) << "kept beside its target";
        }
        EXPECT_TRUE (link.isSymbolicLink()) << refusedFirst;
        EXPECT_EQ (link.getLinkedTarget(), target);
        const auto saved = juce::parseXML (target);
        ASSERT_NE (saved, nullptr);
        EXPECT_NE (saved->toString().indexOf ("saved"), -1) << saved->toString();
    }
}

// The values of a settings file (base 64, text, XML), and the file, before and after a save.
juce::String savedState()
{
    return stateHolding ("<Quelix instanceid=\"0123456789abcdef0123456789abcdef\"/>");
}

std::string someValues()
{
    return "<VALUE name=\"lastStateFile\" val=\"/home/me/set.xml\"/><VALUE name=\"filterState\" val=\""
           + savedState().toStdString() + "\"/><VALUE name=\"audioSetup\"><DEVICESETUP deviceType=\"ALSA\"/></VALUE>";
}

void expectSomeValues (juce::PropertySet& settings)
{
    EXPECT_EQ (settings.getValue ("lastStateFile"), "/home/me/set.xml");
    EXPECT_EQ (settings.getValue ("filterState"), savedState());
    EXPECT_EQ (settings.getValue ("audioSetup"), "<DEVICESETUP deviceType=\"ALSA\"/>");
    EXPECT_EQ (settings.getAllProperties().size(), 3);
}

juce::MemoryBlock contentOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& entry : std::filesystem::directory_iterator (folder.getFullPathName().toStdString()))
        names.add (entry.path().filename().string());
    names.sort (true);
    return names;
}

// Settings whose root's start tag ends past the first 8,192 bytes (which is all JUCE's settings
// class reads to find the root), and one with a character cut by that byte in the tag: each is
// read whole into the values the program runs with, with no line, and stays as it was.
TEST (StandaloneSettings, SettingsAreReadWholeWhereverTheirRootEnds)
{
    TempFolder temp;
    const auto file = temp.file ("Quelix.settings");
    for (const auto& form : settings_files::rootEndingPastTheFirst8192Bytes (someValues()))
    {
        SCOPED_TRACE (form.what);
        ASSERT_TRUE (file.replaceWithData (form.bytes.data(), form.bytes.size()));
        LogCatcher log;
        const auto settings = StandaloneSettings::open (file);
        expectSomeValues (*settings);
        EXPECT_TRUE (log.lines.isEmpty()) << log.lines.joinIntoString ("\n");
        EXPECT_EQ (contentOf (file), juce::MemoryBlock (form.bytes.data(), form.bytes.size()));
        EXPECT_EQ (namesIn (temp.dir), juce::StringArray ("Quelix.settings"));
    }
}

// The file is read once: one renamed over it as soon as that read is done (here one that would
// give other values) is never read, and the program runs with what was read. The file read is
// large, so that what reads the path again after its checks would read the file swapped in.
TEST (StandaloneSettings, AFileSwappedInAfterItsReadIsNeverRead)
{
    TempFolder temp;
    const auto file = temp.file ("Quelix.settings");
    const auto large = stateHolding ("<Quelix note=\"" + juce::String::repeatedString ("x", 4 * 1024 * 1024) + "\"/>");
    ASSERT_TRUE (file.replaceWithText (xmlSettings ("filterState", large)));
    const auto swap = temp.file ("swapped");
    ASSERT_TRUE (swap.replaceWithText (xmlSettings ("lastStateFile", "swapped in")));

    settings_files::SwapAfterFirstRead swapper (file, swap);
    ASSERT_TRUE (swapper.isWatching());
    LogCatcher log;
    const auto settings = StandaloneSettings::open (file);

    EXPECT_EQ (settings->getValue ("filterState"), large);
    EXPECT_FALSE (settings->containsKey ("lastStateFile"));
    EXPECT_TRUE (log.lines.isEmpty()) << log.lines.joinIntoString ("\n");
    for (int waited = 0; ! swapper.hasSwapped() && waited < 10000; waited += 10)
        juce::Thread::sleep (10);
    EXPECT_TRUE (swapper.hasSwapped());
}

// What the program saves it reads back the same: markup characters, non-ASCII text, line breaks
// and tabs, an empty value, a value held as XML, a saved state; saved without a line.
TEST (StandaloneSettings, SavedSettingsReadBackTheSame)
{
    TempFolder temp;
    const auto file = temp.file ("config/Quelix.settings");
    juce::StringPairArray values (false);
    values.set ("lastStateFile", juce::String::fromUTF8 ("/home/me/Mes r\xc3\xa9glages/<a & \"b\">.xml"));
    values.set ("note", "two\nlines\tand a tab\r\n");
    values.set ("empty", "");
    values.set ("audioSetup", "<DEVICESETUP deviceType=\"ALSA\" audioOutputDeviceName=\"HD &amp; Audio\"/>");
    values.set ("filterState", savedState());

    LogCatcher log;
    {
        StandaloneSettings settings (file, {});
        settings.getAllProperties() = values;
        settings.setValue ("windowX", 12);
        EXPECT_TRUE (settings.saveIfNeeded());
    }
    values.set ("windowX", "12");
    EXPECT_EQ (StandaloneSettings::open (file)->getAllProperties(), values);
    EXPECT_TRUE (log.lines.isEmpty()) << log.lines.joinIntoString ("\n");
    EXPECT_EQ (namesIn (file.getParentDirectory()), juce::StringArray ("Quelix.settings"));
}

// A save where no new file can be made beside the settings (a read-only folder) writes the file
// in place; one that cannot be saved at all (the file read-only too; a write that fails part way,
// as on a full disk; a folder that cannot be made) says so in one line, leaves the file as it was
// and nothing beside it.
TEST (StandaloneSettings, ASaveThatFailsSaysSoInOneLineAndLeavesTheFileAsItWas)
{
    struct Case
    {
        const char* what;
        mode_t folderMode, fileMode; // as the folder's and the file's owner see them
        rlim_t fileSizeLimit;
        const char* failure; // what the line says, or none when the save succeeds
    };
    const Case cases[] = {
        { "a read-only folder", 0555, 0666, RLIM_INFINITY, nullptr },
        { "a read-only folder and file", 0555, 0444, RLIM_INFINITY, "nor can it be written in place (Permission denied)" },
        { "a write that fails part way", 0777, 0666, 100, "the new file could not be written (File too large)" },
    };
    const bool permissionsHold = ::geteuid() != 0 || AsOrdinaryUser().switched;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        if (c.folderMode == 0555 && ! permissionsHold)
            continue; // root that cannot drop its rights: no permission stops it
        TempFolder temp;
        const auto folder = temp.file ("config");
        const auto file = folder.getChildFile ("Quelix.settings");
        ASSERT_TRUE (folder.createDirectory());
        const auto before = "<PROPERTIES>" + someValues() + "</PROPERTIES>";
        ASSERT_TRUE (file.replaceWithData (before.data(), before.size()));
        ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), c.fileMode), 0);
        ASSERT_EQ (::chmod (folder.getFullPathName().toRawUTF8(), c.folderMode), 0);

        LogCatcher log;
        bool saved = false;
        {
            const auto settings = StandaloneSettings::open (file);
            expectSomeValues (*settings);
            settings->setValue ("windowX", 12);
            AsOrdinaryUser user;
            settings_files::FileSizeLimit limit (c.fileSizeLimit);
            saved = settings->saveIfNeeded();
        }
        ::chmod (folder.getFullPathName().toRawUTF8(), 0755);

        EXPECT_EQ (saved, c.failure == nullptr);
        EXPECT_EQ (namesIn (folder), juce::StringArray ("Quelix.settings"));
        if (c.failure == nullptr)
        {
            EXPECT_TRUE (log.lines.isEmpty()) << log.lines.joinIntoString ("\n");
            const auto reread = StandaloneSettings::open (file);
            EXPECT_EQ (reread->getValue ("windowX"), "12");
            EXPECT_EQ (reread->getValue ("lastStateFile"), "/home/me/set.xml");
            continue;
        }
        ASSERT_EQ (log.lines.size(), 1) << log.lines.joinIntoString ("\n");
        EXPECT_TRUE (log.lines[0].startsWith ("Quelix: the settings, the instrument's state among them, could not be saved to "
                                              + file.getFullPathName() + ": ")) << log.lines[0];
        EXPECT_TRUE (log.lines[0].contains (c.failure)) << log.lines[0];
        EXPECT_EQ (contentOf (file), juce::MemoryBlock (before.data(), before.size()));
    }
}

} // namespace

namespace
{
struct Stat
{
    explicit Stat (const juce::File& file) { ok = ::stat (file.getFullPathName().toRawUTF8(), &info) == 0; }
    mode_t mode() const { return info.st_mode & 07777; }
    bool ok;
    struct stat info {};
};

// What a save leaves: the settings saved, and nothing else in the folder.
void expectSavedAlone (const juce::File& file)
{
    EXPECT_EQ (StandaloneSettings::open (file)->getValue ("windowX"), "12");
    EXPECT_EQ (namesIn (file.getParentDirectory()), juce::StringArray (file.getFileName()));
}
} // namespace

// A save keeps the file's permissions, so that settings their owner kept private (they hold the
// paths of the person's files and the instrument's state) stay private, and its owner where the
// program may give the file to another (as root); a new file is made as it always was. A program
// that may not keeps the permissions all the same.
TEST (StandaloneSettings, ASaveKeepsTheFilesPermissionsAndOwner)
{
    struct Case
    {
        const char* what;
        mode_t mode;           // the file's permissions before the save; 0: no file yet
        bool otherOwner;       // the file belongs to another user (nobody)
        bool asOrdinaryUser;   // saved by a program without the rights to give it away
    };
    const Case cases[] = {
        { "a private file", 0600, false, false },
        { "a file the group may read", 0640, false, false },
        { "another user's file, saved by root", 0640, true, false },
        { "root's file, saved by another user", 0664, false, true },
        { "no file yet", 0, false, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TempFolder temp;
        const auto file = temp.file ("Quelix.settings");
        ASSERT_EQ (::chmod (temp.dir.getFullPathName().toRawUTF8(), 0777), 0);
        if (c.mode != 0)
        {
            ASSERT_TRUE (file.replaceWithText ("<PROPERTIES>" + someValues() + "</PROPERTIES>"));
            ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), c.mode), 0);
            if (c.otherOwner)
            {
                ASSERT_EQ (::chown (file.getFullPathName().toRawUTF8(), 65534, 65534), 0);
            }
        }
        const Stat before (file);
        const auto mask = ::umask (022);
        ::umask (mask);

        {
            std::optional<AsOrdinaryUser> user;
            if (c.asOrdinaryUser && ! user.emplace().switched)
                continue; // not root, so no other user to be
            const auto settings = StandaloneSettings::open (file);
            settings->setValue ("windowX", 12);
            EXPECT_TRUE (settings->saveIfNeeded());
        }

        const Stat after (file);
        ASSERT_TRUE (after.ok);
        EXPECT_EQ (after.mode(), c.mode != 0 ? c.mode : (mode_t) (0644 & ~mask));
        if (c.mode != 0 && ! c.asOrdinaryUser)
        {
            EXPECT_EQ (after.info.st_uid, before.info.st_uid);
            EXPECT_EQ (after.info.st_gid, before.info.st_gid);
        }
        expectSavedAlone (file);
    }
}

// A save puts the new file on the disk before it renames it over the old one, and the folder
// (which holds the rename) after it, so that a power loss right after a save finds the old file
// or the new one, not an empty one. A file rewritten in place (its folder read-only) is put on the
// disk before the save counts as done.
TEST (StandaloneSettings, ASaveIsOnTheDiskBeforeItCountsAsDone)
{
    for (const bool inPlace : { false, true })
    {
        SCOPED_TRACE (inPlace ? "rewritten in place" : "renamed over");
        TempFolder temp;
        const auto folder = temp.file ("config");
        const auto file = folder.getChildFile ("Quelix.settings");
        ASSERT_TRUE (folder.createDirectory());
        ASSERT_TRUE (file.replaceWithText ("<PROPERTIES>" + someValues() + "</PROPERTIES>"));
        ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0666), 0);
        if (inPlace)
        {
            ASSERT_EQ (::chmod (folder.getFullPathName().toRawUTF8(), 0555), 0);
        }

        struct Sync
        {
            juce::String path;
            bool savedThere; // the settings file held the new values at that moment
        };
        std::vector<Sync> syncs;
        const auto settings = StandaloneSettings::open (file);
        settings->setValue ("windowX", 12);
        bool saved = false;
        {
            std::optional<AsOrdinaryUser> user;
            if (inPlace && ! user.emplace().switched && ::geteuid() == 0)
                break; // root writes into a read-only folder
            DiskSyncWatch watch ([&syncs, &file] (int fd) {
                char path[4096] = {};
                const auto length = ::readlink (("/proc/self/fd/" + std::to_string (fd)).c_str(), path, sizeof (path) - 1);
                syncs.push_back ({ juce::String::fromUTF8 (path, (int) juce::jmax ((ssize_t) 0, length)),
                                   file.loadFileAsString().contains ("windowX") });
            });
            saved = settings->saveIfNeeded();
        }
        ::chmod (folder.getFullPathName().toRawUTF8(), 0755);
        ASSERT_TRUE (saved);

        juce::StringArray seen;
        for (const auto& s : syncs)
            seen.add (s.path + (s.savedThere ? " (after)" : " (before)"));
        const auto expected = inPlace ? juce::StringArray (file.getFullPathName() + " (after)")
                                      : juce::StringArray (folder.getChildFile (".Quelix.settings.saving-").getFullPathName(),
                                                           folder.getFullPathName() + " (after)");
        ASSERT_EQ (seen.size(), expected.size()) << seen.joinIntoString ("\n");
        // The new file's name ends in a random number; its sync comes while the old file is there.
        if (! inPlace)
        {
            EXPECT_TRUE (seen[0].startsWith (expected[0]) && seen[0].endsWith (" (before)")) << seen[0];
            EXPECT_EQ (seen[1], expected[1]);
        }
        else
        {
            EXPECT_EQ (seen, expected);
        }
    }
}

// What a save that never ended left beside the settings (the program killed between making its
// new file and renaming it) is removed at the next start, with one line naming it. Nothing else
// goes: a new file still locked (another running program's save under way), a name that is not
// one a save makes, another file's, a link, a folder.
TEST (StandaloneSettings, WhatUnfinishedSavesLeftIsRemovedAtTheNextStart)
{
    TempFolder temp;
    const auto file = temp.file ("Quelix.settings");
    ASSERT_TRUE (file.replaceWithText ("<PROPERTIES>" + someValues() + "</PROPERTIES>"));
    const juce::StringArray leftovers { ".Quelix.settings.saving-1a2b3c4d5e6f7a8b", ".Quelix.settings.saving-ff" };
    const juce::String underWay (".Quelix.settings.saving-9");
    const juce::StringArray others { ".Quelix.settings.saving-", ".Quelix.settings.saving-xyz", ".Quelix.settings.saving-1a2b3c4d5e6f7a8b9",
                                     ".Other.settings.saving-12", "Quelix.settings.saving-12" };
    for (const auto& name : leftovers)
        ASSERT_TRUE (temp.file (name).replaceWithText ("<PROPERTIES>"));
    for (const auto& name : others)
        ASSERT_TRUE (temp.file (name).replaceWithText ("other"));
    ASSERT_TRUE (temp.file (".Quelix.settings.saving-ab").createDirectory());
    ASSERT_EQ (::symlink ("Quelix.settings", temp.file (".Quelix.settings.saving-cd").getFullPathName().toRawUTF8()), 0);

    // A save under way holds a lock on its new file until it has renamed it.
    ASSERT_TRUE (temp.file (underWay).replaceWithText ("<PROPERTIES>"));
    const int saving = ::open (temp.file (underWay).getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE (saving, 0);
    ASSERT_EQ (::flock (saving, LOCK_EX), 0);

    LogCatcher log;
    const auto settings = StandaloneSettings::open (file);
    ::close (saving);
    expectSomeValues (*settings);
    ASSERT_EQ (log.lines.size(), 1) << log.lines.joinIntoString ("\n");
    EXPECT_EQ (log.lines[0], "Quelix: 2 files left in " + temp.dir.getFullPathName()
                                 + " by saves of the settings that never ended were removed (" + leftovers[0] + ", " + leftovers[1] + ").");

    auto expected = others;
    expected.addArray ({ "Quelix.settings", underWay, ".Quelix.settings.saving-ab", ".Quelix.settings.saving-cd" });
    expected.sort (true);
    EXPECT_EQ (namesIn (temp.dir), expected);

    // The next start finds nothing to remove, and says nothing.
    LogCatcher again;
    ::unlink (temp.file (underWay).getFullPathName().toRawUTF8());
    StandaloneSettings::open (file);
    EXPECT_TRUE (again.lines.isEmpty()) << again.lines.joinIntoString ("\n");
}
