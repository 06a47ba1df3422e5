#include "instrument/AudioFixtures.h"
#include "instrument/files/RegularFile.h"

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
} // namespace vesk
