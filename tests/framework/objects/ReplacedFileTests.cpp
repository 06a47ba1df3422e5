#include "framework/objects/ReplacedFile.h"
#include "instrument/AudioFixtures.h"
#include "support/FailingCalls.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace vesk
{
using namespace vesk::testing;

namespace
{
juce::MemoryBlock bytesOf (const juce::String& text)
{
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

// Every name in the folder, hidden ones included, in order.
juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        names.add (entry.getFile().getFileName());
    names.sort (false);
    return names;
}
} // namespace

// On a file system that takes no locks (flock fails with ENOLCK), a save goes on without the
// lock and leaves the file alone in its folder; one that fails there as well (a full disk)
// removes what it made and leaves the old file as it was.
TEST (ReplacedFile, WhereLocksAreRefusedASaveGoesOnWithoutThemAndLeavesNothingBehind)
{
    struct Case
    {
        const char* what;
        int writeError;
        const char* failure; // what the result says, or none when the save succeeds
    };
    const Case cases[] = {
        { "a save", 0, nullptr },
        { "a save on a full disk", ENOSPC, "the new file could not be written (No space left on device)" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TempFolder temp;
        const auto file = temp.file ("path.xml");
        ASSERT_TRUE (file.replaceWithText ("old"));

        juce::Result result = juce::Result::ok();
        {
            FailingCalls calls (temp.dir);
            calls.failLocks (ENOLCK);
            calls.failWrites (c.writeError);
            result = replaceFileBytes (file, bytesOf ("new"));
            EXPECT_GE (calls.getFailedLocks(), 1);
        }

        const auto names = namesIn (temp.dir);
        EXPECT_EQ (names, juce::StringArray ("path.xml")) << names.size() << " names: " << names.joinIntoString (", ");
        if (c.failure == nullptr)
        {
            EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
            EXPECT_EQ (file.loadFileAsString(), "new");
        }
        else
        {
            EXPECT_EQ (result.getErrorMessage(), c.failure);
            EXPECT_EQ (file.loadFileAsString(), "old");
        }
    }
}

// The new file is the one saved only while its path still names it once it is locked: a file
// another program put under that name between its making and its lock (after taking the new file
// for a leftover and removing it) is neither written nor renamed over the file.
TEST (ReplacedFile, ANewFileReplacedUnderItsNameBeforeItsLockIsNotTheOneSaved)
{
    TempFolder temp;
    const auto file = temp.file ("path.xml");
    ASSERT_TRUE (file.replaceWithText ("old"));

    FailingCalls calls (temp.dir);
    calls.replaceBeforeNextLock();
    const auto result = replaceFileBytes (file, bytesOf ("new"));
    ASSERT_EQ (calls.getReplacedFiles(), 1);

    EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
    EXPECT_EQ (file.loadFileAsString(), "new");
    // The other program's file stays.
    const auto names = namesIn (temp.dir);
    EXPECT_EQ (names.size(), 2) << names.joinIntoString (", ");
}
} // namespace vesk
