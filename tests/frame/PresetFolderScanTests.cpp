#include <gtest/gtest.h>

#include "tests/support/AsOrdinaryUser.h"
#include "tests/support/LogCatcher.h"
#include "tests/support/PathBytes.h"

#include "frame/PresetFolderScan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vesk;

namespace
{
struct PresetFolderScanTest : ::testing::Test
{
    ~PresetFolderScanTest() override { vesk::test::removeTree (root); }

    juce::File write (const juce::String& path, const juce::String& text = "x")
    {
        auto f = root.getChildFile (path);
        f.getParentDirectory().createDirectory();
        f.replaceWithText (text);
        return f;
    }

    // The entries as "text" for files and "text/" for folders, depth first.
    static juce::String outline (const PresetFolderEntry& entry)
    {
        juce::StringArray parts;
        for (const auto& child : entry.children)
            parts.add (child.isFolder ? child.text + "/(" + outline (child) + ")" : child.text);
        return parts.joinIntoString (" ");
    }

    juce::TemporaryFile temp;
    juce::File root = temp.getFile();
};
} // namespace

// Files are listed by name alone: what they hold (or whether they are presets at all) is found
// out only when one is chosen.
TEST_F (PresetFolderScanTest, ListsXmlFilesByNameWithoutOpeningThem)
{
    write ("b 10.xml", "<preset name=\"something else\"/>");
    write ("b 9.xml", "not xml at all");
    write ("A.XML");
    write ("notes.txt");
    write (".xml");
    write ("sub/deeper/c.xml");
    root.getChildFile ("empty/inner").createDirectory();
    write ("texts/only.txt");
    ASSERT_EQ (::mkfifo (root.getChildFile ("fifo.xml").getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_EQ (::symlink ("/dev/zero", root.getChildFile ("zero.xml").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink (root.getFullPathName().toRawUTF8(), root.getChildFile ("loop").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink (root.getChildFile ("A.XML").getFullPathName().toRawUTF8(), root.getChildFile ("link.xml").getFullPathName().toRawUTF8()), 0);

    LogCatcher log;
    const auto scan = PresetFolderScan::walk (root);
    // Natural order; folders without a preset file at any depth, devices, FIFOs and the loop
    // back to the top are left out; a link to a file is a file.
    EXPECT_EQ (outline (scan.getRoot()), "A b 9 b 10 link sub/(deeper/(c))");
    EXPECT_FALSE (scan.reachedLimit());
    EXPECT_TRUE (log.lines.isEmpty()) << log.lines.joinIntoString ("\n");

    juce::StringArray files;
    scan.collectFiles (files);
    juce::StringArray expected;
    for (auto* name : { "A.XML", "b 9.xml", "b 10.xml", "link.xml", "sub/deeper/c.xml" })
        expected.add (root.getChildFile (name).getFullPathName());
    EXPECT_EQ (files, expected);

    const auto missing = PresetFolderScan::walk (root.getChildFile ("missing"));
    EXPECT_TRUE (missing.getRoot().children.empty());
}

// Names are in the order a person reads them: letter case and accents count only between names
// that are otherwise the same, numbers by their value, punctuation before digits before letters,
// and other scripts after the Latin one. Whatever order they were made in.
TEST_F (PresetFolderScanTest, ListsNamesAsAPersonReadsThem)
{
    const char* const inOrder[] = {
        "(unnamed)", "_draft", "2 bass", "10 bass", "\xc3\x86ther", "apple", "Apple", "caf\xc3\xa9", "Caf\xc3\xa9", "caf\xc3\xa9s",
        "eclair", "\xc3\xa9" "clair", "\xc3\x89" "clair", "strasse", "Stra\xc3\x9f" "e", "Take 9", "Take 10",
        "\xc3\x9cn\xc3\xaf" "code", "Zebra", "\xce\xa9mega",
    };
    juce::StringArray shuffled;
    for (const auto* name : inOrder)
        shuffled.add (juce::String::fromUTF8 (name));
    const auto expected = shuffled.joinIntoString (" ");
    juce::Random random (41);
    for (int i = shuffled.size(); --i > 0;)
        shuffled.strings.swap (i, random.nextInt (i + 1));
    for (const auto& name : shuffled)
        write (name + ".xml");

    EXPECT_EQ (outline (PresetFolderScan::walk (root).getRoot()), expected);
}

TEST_F (PresetFolderScanTest, AWalkStopsAtItsLimitsAndSaysSo)
{
    // Two presets at each of the levels 0 to 3.
    juce::String folder;
    for (int level = 0; level < 4; ++level)
    {
        write (folder + "a.xml");
        write (folder + "b.xml");
        folder += "d/";
    }

    struct Case
    {
        PresetScanLimits limits;
        int filesListed;
        const char* saying; // nothing when the walk looks everywhere
    };
    const Case cases[] = {
        { { 16, 100, 100 }, 8, nullptr },
        { { 3, 100, 100 }, 8, nullptr },
        { { 2, 100, 100 }, 6, "folders more than 2 levels down were not looked into" },
        { { 0, 100, 100 }, 2, "folders more than 0 levels down were not looked into" },
        { { 16, 2, 100 }, 4, "it holds more than 2 folders" },
        { { 16, 100, 5 }, 4, "it holds more than 5 entries" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.limits.maxDepth) + " " + juce::String (c.limits.maxFolders) + " " + juce::String (c.limits.maxEntries));
        LogCatcher log;
        const auto scan = PresetFolderScan::walk (root, c.limits);
        juce::StringArray files;
        scan.collectFiles (files);
        EXPECT_EQ (files.size(), c.filesListed);
        EXPECT_EQ (scan.reachedLimit(), c.saying != nullptr);
        if (c.saying != nullptr)
        {
            ASSERT_EQ (log.lines.size(), 1);
            EXPECT_TRUE (log.lines[0].contains (root.getFullPathName() + " is listed only in part")) << log.lines[0];
            EXPECT_TRUE (log.lines[0].contains (c.saying)) << log.lines[0];
        }
        else
        {
            EXPECT_TRUE (log.lines.isEmpty());
        }
    }
}

// A tree far deeper than anyone keeps presets in is walked only as deep as the limit: the walk
// ends (no recursion, no resolving of long paths) with what lies within it.
TEST_F (PresetFolderScanTest, ATreeFifteenHundredLevelsDeepIsWalkedOnlyToTheDepthLimit)
{
    write ("top.xml");
    juce::String path;
    for (int level = 0; level < 1500; ++level)
        path += "d/";
    write (path + "bottom.xml");
    ASSERT_TRUE (root.getChildFile (path + "bottom.xml").existsAsFile());

    LogCatcher log;
    const auto scan = PresetFolderScan::walk (root);
    juce::StringArray files;
    scan.collectFiles (files);
    EXPECT_EQ (files, juce::StringArray (root.getChildFile ("top.xml").getFullPathName()));
    EXPECT_TRUE (scan.reachedLimit());
    EXPECT_EQ (log.lines.size(), 1);
}

// A walk stays valid while none of its folders changed: anything added, removed or renamed in
// any folder it looked into (or the folder appearing where there was none) makes it stale. A
// folder changed a moment before the walk may change again within the same tick of the file
// system's clock, so that walk is stale at once.
TEST_F (PresetFolderScanTest, AWalkKnowsWhenItIsStale)
{
    const auto a = write ("a.xml");
    write ("sub/b.xml");
    const PresetScanLimits limits;

    auto scan = PresetFolderScan::walk (root, limits);
    EXPECT_FALSE (scan.isCurrent (root, limits));

    // Folders last changed a while ago.
    auto age = [this] {
        const auto past = juce::Time::getCurrentTime() - juce::RelativeTime::seconds (10);
        for (const auto& folder : { root, root.getChildFile ("sub"), root.getChildFile ("sub/new") })
            folder.setLastModificationTime (past);
    };
    age();
    scan = PresetFolderScan::walk (root, limits);
    EXPECT_TRUE (scan.isCurrent (root, limits));
    EXPECT_FALSE (scan.isCurrent (root.getChildFile ("sub"), limits));
    EXPECT_FALSE (scan.isCurrent (root, { 3, 100, 100 }));

    // Writing into a file that is listed changes no listing.
    a.appendText ("more");
    EXPECT_TRUE (scan.isCurrent (root, limits));

    struct Change
    {
        const char* what;
        std::function<void()> make;
    };
    const Change changes[] = {
        { "a file added in a sub-folder", [&] { write ("sub/c.xml"); } },
        { "a file removed", [&] { root.getChildFile ("sub/c.xml").deleteFile(); } },
        { "a file renamed", [&] { root.getChildFile ("a.xml").moveFileTo (root.getChildFile ("z.xml")); } },
        { "a folder added", [&] { root.getChildFile ("sub/new").createDirectory(); } },
    };
    for (const auto& change : changes)
    {
        SCOPED_TRACE (change.what);
        change.make();
        EXPECT_FALSE (scan.isCurrent (root, limits));
        age();
        scan = PresetFolderScan::walk (root, limits);
        EXPECT_TRUE (scan.isCurrent (root, limits));
    }

    const auto missing = root.getChildFile ("later");
    const auto none = PresetFolderScan::walk (missing, limits);
    EXPECT_TRUE (none.isCurrent (missing, limits));
    missing.createDirectory();
    EXPECT_FALSE (none.isCurrent (missing, limits));
}

// Names that are not UTF-8 text (files and a folder) are left out of the menu with one line for
// each folder that held them; the presets beside them are listed, and nothing there changes.
TEST_F (PresetFolderScanTest, LeavesOutNamesThatAreNotUtf8WithOneLineForEachFolder)
{
    using namespace vesk::test;
    write ("kept.xml");
    write ("sub/inner.xml");
    for (const auto& name : namesNotUtf8())
    {
        ASSERT_TRUE (writeFileOfBytes (root, name, name)) << printable (name);
        ASSERT_TRUE (writeFileOfBytes (root.getChildFile ("sub"), name, name)) << printable (name);
    }
    ASSERT_TRUE (makeFolderOfBytes (root, "\xe0 folder"));
    ASSERT_TRUE (writeFileOfBytes (root, "\xe0 folder/hidden.xml"));

    LogCatcher log;
    const auto scan = PresetFolderScan::walk (root);
    EXPECT_EQ (outline (scan.getRoot()), "kept sub/(inner)");
    ASSERT_EQ (log.lines.size(), 2) << log.lines.joinIntoString ("\n");
    for (const auto& folder : { root, root.getChildFile ("sub") })
        EXPECT_TRUE (log.lines.contains ("Quelix: names in " + folder.getFullPathName()
                                         + " that are not UTF-8 text were left out of its listing: no file can be opened under such a name."))
            << log.lines.joinIntoString ("\n");

    for (const auto& name : namesNotUtf8())
        EXPECT_EQ (contentOfBytes (root, name), name) << printable (name);
}

// A preset folder that is there but cannot be read (its permissions keep this process out) lists
// nothing, and one line says why, once for the folder as it stands however often it is walked.
// Let in again, the folder is no longer current (its status changed, though nothing in it did), so
// the next walk lists it.
TEST_F (PresetFolderScanTest, AFolderThatCannotBeReadIsSaidOnceAndListedOnceLetIn)
{
    const auto user = root.getChildFile ("user");
    write ("user/inside.xml");
    const auto past = juce::Time::getCurrentTime() - juce::RelativeTime::seconds (10);
    ASSERT_TRUE (user.setLastModificationTime (past));
    ASSERT_EQ (::chmod (user.getFullPathName().toRawUTF8(), 0), 0);

    PresetFolderScan scan;
    {
        const AsOrdinaryUser ordinary;
        if (::faccessat (AT_FDCWD, user.getFullPathName().toRawUTF8(), R_OK, AT_EACCESS) == 0)
            GTEST_SKIP() << "this process reads any folder";

        LogCatcher log;
        scan = PresetFolderScan::walk (user);
        EXPECT_EQ (outline (scan.getRoot()), "");
        EXPECT_TRUE (scan.isCurrent (user, {}));
        PresetFolderScan::walk (user);
        EXPECT_EQ (log.lines, juce::StringArray ("Quelix: the folder " + user.getFullPathName()
                                                 + " exists but cannot be read: permission denied; nothing in it is listed."));
    }

    // The status change must fall on a later tick of the file system's clock than the last one.
    struct stat info {};
    ASSERT_EQ (::stat (user.getFullPathName().toRawUTF8(), &info), 0);
    const auto changedMs = (juce::int64) info.st_ctim.tv_sec * 1000 + info.st_ctim.tv_nsec / 1000000;
    while (juce::Time::currentTimeMillis() <= changedMs + 20)
        juce::Thread::sleep (5);
    ASSERT_EQ (::chmod (user.getFullPathName().toRawUTF8(), 0755), 0);

    EXPECT_FALSE (scan.isCurrent (user, {}));
    EXPECT_EQ (outline (PresetFolderScan::walk (user).getRoot()), "inside");
}
