#include "instrument/AudioFixtures.h"
#include "instrument/files/RegularFile.h"

#include <juce_cryptography/juce_cryptography.h>

#include <gtest/gtest.h>

namespace vesk
{
using namespace vesk::testing;

TEST (RegularFile, OnlyRegularFilesCount)
{
    TempFolder temp;
    const auto file = temp.file ("a.wav");
    file.replaceWithText ("x");
    const auto fifo = temp.file ("pipe.wav");
    ASSERT_TRUE (makeFifo (fifo));
    const auto link = temp.file ("link.wav");
    ASSERT_TRUE (file.createSymbolicLink (link, true));

    EXPECT_TRUE (isRegularFile (file));
    EXPECT_TRUE (isRegularFile (link)); // links are followed
    EXPECT_FALSE (isRegularFile (fifo));
    EXPECT_FALSE (isRegularFile (juce::File ("/dev/zero")));
    EXPECT_FALSE (isRegularFile (temp.dir));
    EXPECT_FALSE (isRegularFile (temp.file ("missing.wav")));
    EXPECT_FALSE (isRegularFile (juce::File()));
}

TEST (RegularFile, Md5MatchesCoreutilsAndRefusesWhatIsntAFile)
{
    TempFolder temp;
    // Files shorter and longer than one read of the file.
    for (int frames : { 5000, 50000 })
    {
        const auto file = temp.file ("loop" + juce::String (frames) + ".wav");
        ASSERT_TRUE (writeAudioFile (file, makeSignal (2, frames)));

        juce::ChildProcess md5sum;
        ASSERT_TRUE (md5sum.start (juce::StringArray { "md5sum", file.getFullPathName() }));
        const auto expected = md5sum.readAllProcessOutput().upToFirstOccurrenceOf (" ", false, false);
        ASSERT_EQ (expected.length(), 32);

        EXPECT_EQ (md5OfRegularFile (file), expected) << frames;
    }

    const auto empty = temp.file ("empty.wav");
    empty.create();
    EXPECT_EQ (md5OfRegularFile (empty), "d41d8cd98f00b204e9800998ecf8427e");

    const auto fifo = temp.file ("pipe.wav");
    ASSERT_TRUE (makeFifo (fifo));
    EXPECT_EQ (md5OfRegularFile (fifo), ""); // returns at once instead of blocking
    EXPECT_EQ (md5OfRegularFile (juce::File ("/dev/zero")), "");
    EXPECT_EQ (md5OfRegularFile (temp.file ("missing.wav")), "");
}
// A candidate is compared by its size first: one of another size is never read. One of the same
// size is read whole, exactly as many bytes as it held when opened, and can be stopped.
TEST (RegularFile, ContentIsComparedSizeFirstAndReadNoFurtherThanTheFilesSize)
{
    TempFolder temp;
    const auto file = temp.file ("a.wav");
    ASSERT_TRUE (writeAudioFile (file, makeSignal (2, 5000)));
    const auto content = contentOfRegularFile (file);
    ASSERT_EQ (content.size, file.getSize());
    ASSERT_EQ (content.md5, juce::MD5 (file).toHexString());
    const auto fifo = temp.file ("pipe.wav");
    ASSERT_TRUE (makeFifo (fifo));

    struct Case
    {
        const char* what;
        juce::File file;
        FileContent wanted;
        ContentMatch match;
        bool read;
    };
    const Case cases[] = {
        { "the same", file, content, ContentMatch::same, true },
        { "the same, size unknown", file, { content.md5, -1 }, ContentMatch::same, true },
        { "another size", file, { content.md5, content.size + 1 }, ContentMatch::otherSize, false },
        { "another digest", file, { "00000000000000000000000000000000", content.size }, ContentMatch::otherContent, true },
        { "a FIFO", fifo, content, ContentMatch::notRegular, false },
        { "a device", juce::File ("/dev/zero"), { content.md5, -1 }, ContentMatch::notRegular, false },
        { "missing", temp.file ("missing.wav"), content, ContentMatch::notRegular, false },
    };
    for (const auto& c : cases)
    {
        int reads = 0;
        EXPECT_EQ (compareContent (c.file, c.wanted, [&reads] { ++reads; return false; }), c.match) << c.what;
        EXPECT_EQ (reads > 0, c.read) << c.what;
    }

    // Asked to stop, it stops at its first read.
    int reads = 0;
    EXPECT_EQ (compareContent (file, content, [&reads] { return ++reads > 0; }), ContentMatch::stopped);
    EXPECT_EQ (reads, 1);

    // A kernel file reports no size however much it would give: nothing of it is read.
    const auto proc = contentOfRegularFile (juce::File ("/proc/self/status"));
    EXPECT_EQ (proc.size, 0);
    EXPECT_EQ (proc.md5, "d41d8cd98f00b204e9800998ecf8427e");
}
} // namespace vesk
