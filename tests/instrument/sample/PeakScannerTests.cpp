/*
 * Checks the peak scanner and the peak cache file against references built independently of them.
 * Peaks are a minimum and maximum per block of 256 frames, stored as two columns per block. A
 * brute-force function computes them from decoded audio, and a synthetic reader supplies formula
 * audio too long to write as a file. The cache tests write peaks beside a 1000-frame stereo 48 kHz
 * loop as a `.wpk` file, then check its bytes, read-back precision, staleness, and that other
 * files of that name are neither read nor replaced.
 */
#include "instrument/AudioFixtures.h"
#include "instrument/sample/PeakCacheFile.h"
#include "instrument/sample/PeakScanner.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vesk
{
using namespace vesk::testing;

namespace
{
// Brute force: min and max of every 256 frames, straight from the decoded audio.
juce::AudioBuffer<float> bruteForcePeaks (const juce::AudioBuffer<float>& audio)
{
    // Ceiling division, so a partial block still gets its columns: 1000 frames give (1000 + 255) /
    // 256 = 4 blocks, the last of 232 frames.
    const auto blocks = (audio.getNumSamples() + 255) / 256;
    juce::AudioBuffer<float> peaks (audio.getNumChannels(), 2 * blocks);
    for (int c = 0; c < audio.getNumChannels(); ++c)
        for (int k = 0; k < blocks; ++k)
        {
            // Starting from the extremes lets the first frame replace both; every block has at
            // least one frame, so neither value survives.
            float lo = std::numeric_limits<float>::max(), hi = std::numeric_limits<float>::lowest();
            // `jmin` stops the last, partial block at the audio's end instead of reading past it.
            for (int i = k * 256; i < juce::jmin ((k + 1) * 256, audio.getNumSamples()); ++i)
            {
                lo = std::min (lo, audio.getSample (c, i));
                hi = std::max (hi, audio.getSample (c, i));
            }
            // Even column is the block's minimum, odd column its maximum, the layout the scanner
            // is compared against.
            peaks.setSample (c, 2 * k, lo);
            peaks.setSample (c, 2 * k + 1, hi);
        }
    return peaks;
}

// The default tolerance of zero demands the scanner's peaks be bit-identical to the brute-force
// ones; an `ASSERT` failure here leaves only this helper, at the first mismatch.
void expectSameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, float tolerance = 0.0f)
{
    ASSERT_EQ (a.getNumChannels(), b.getNumChannels());
    ASSERT_EQ (a.getNumSamples(), b.getNumSamples());
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            ASSERT_NEAR (a.getSample (c, i), b.getSample (c, i), tolerance) << "channel " << c << " frame " << i;
}

// Audio that exists only as a formula: frame i of every channel is -0.25 for odd i, 0 for
// even i, and 0.75 on the very last frame.
class SyntheticReader : public juce::AudioFormatReader
{
public:
    // No input stream: every sample is computed in `readSamples`, so any length can be scanned
    // without a file.
    SyntheticReader (juce::int64 length, int channels) : juce::AudioFormatReader (nullptr, "synthetic")
    {
        lengthInSamples = length;
        numChannels = (unsigned int) channels;
        sampleRate = 44100.0;
        bitsPerSample = 32;
        usesFloatingPointData = true;
    }

    // Because `usesFloatingPointData` is set, the `int` destinations are filled with floats
    // through `reinterpret_cast`; channels whose pointer is null are skipped.
    bool readSamples (int* const* dest, int numDest, int offset, juce::int64 start, int num) override
    {
        for (int c = 0; c < numDest; ++c)
            if (dest[c] != nullptr)
                for (int i = 0; i < num; ++i)
                {
                    const auto frame = start + i;
                    // The distinct last value makes the final block recognisable: a block starting
                    // at an even frame otherwise gives -0.25 and 0.
                    const float v = frame == lengthInSamples - 1 ? 0.75f : (frame % 2 != 0 ? -0.25f : 0.0f);
                    reinterpret_cast<float*> (dest[c])[offset + i] = v;
                }
        return true;
    }
};

// Returns an empty buffer when no basic format opens the file; the empty stop callback lets the
// scan run to the end.
juce::AudioBuffer<float> scanFile (const juce::File& file, PeakScanner::Progress& progress)
{
    std::unique_ptr<juce::AudioFormatReader> reader (basicFormats().createReaderFor (file));
    if (reader == nullptr)
        return {};

    juce::AudioBuffer<float> peaks ((int) reader->numChannels, (int) PeakScanner::getNumPeakFrames (reader->lengthInSamples));
    PeakScanner::scan (*reader, peaks, progress, {});
    return peaks;
}

// Little-endian reads at a byte offset; callers first make sure the offset plus the field's width
// lies inside the block.
juce::uint32 le32 (const juce::MemoryBlock& b, size_t at) { return juce::ByteOrder::littleEndianInt (static_cast<const char*> (b.getData()) + at); }
juce::uint16 le16 (const juce::MemoryBlock& b, size_t at) { return juce::ByteOrder::littleEndianShort (static_cast<const char*> (b.getData()) + at); }
} // namespace

TEST (PeakScanner, BlockCountIsTheCeilingInSixtyFourBits)
{
    // 257 frames need 2 blocks and (1 << 24) + 255 need 65536 + 1; 2^40 frames give 2^32 blocks,
    // which no 32-bit int holds.
    const std::pair<juce::int64, juce::int64> cases[] = {
        { 0, 0 }, { 1, 1 }, { 256, 1 }, { 257, 2 }, { 1000, 4 },
        { (1 << 24) + 1, 65537 }, { (1 << 24) + 255, 65537 }, { (juce::int64) 1 << 40, (juce::int64) 1 << 32 },
    };
    for (const auto& [frames, blocks] : cases)
        EXPECT_EQ (PeakScanner::getNumBlocks (frames), blocks) << frames;
}

TEST (PeakScanner, PeaksMatchBruteForceInEveryFormat)
{
    TempFolder temp;
    const std::pair<const char*, int> cases[] = {
        { "stereo.wav", 2 }, { "stereo.aiff", 2 }, { "mono.flac", 1 }, { "stereo.ogg", 2 }, { "six.wav", 6 }, { "short.wav", 1 },
    };

    for (const auto& [name, channels] : cases)
    {
        SCOPED_TRACE (name);
        const auto file = temp.file (name);
        // 1000 frames for the short file, 40000 for the rest.
        const auto frames = juce::String (name) == "short.wav" ? 1000 : 40000; // crosses a read boundary
        ASSERT_TRUE (writeAudioFile (file, makeSignal (channels, frames)));

        PeakScanner::Progress progress;
        const auto peaks = scanFile (file, progress);
        const auto decoded = readAudioFile (file);

        expectSameSamples (peaks, bruteForcePeaks (decoded));
        // Progress counts columns (two per block) apart from frames, and both must reach the
        // totals.
        EXPECT_EQ (progress.columnsDone.load(), peaks.getNumSamples());
        EXPECT_EQ (progress.framesDone.load(), decoded.getNumSamples());
    }
}

TEST (PeakScanner, MoreThanTwoToTheTwentyFourFramesGiveEveryBlock)
{
    // 2^24 + 1 frames: 65536 full blocks and a 65537th holding one frame.
    const juce::int64 length = (1 << 24) + 1;
    SyntheticReader reader (length, 1);
    juce::AudioBuffer<float> peaks (1, (int) PeakScanner::getNumPeakFrames (length));
    ASSERT_EQ (peaks.getNumSamples(), 2 * 65537);

    PeakScanner::Progress progress;
    EXPECT_TRUE (PeakScanner::scan (reader, peaks, progress, {}));
    EXPECT_EQ (progress.columnsDone.load(), 2 * 65537);
    EXPECT_EQ (progress.framesDone.load(), length);
    // Block 65535 starts at an even frame and does not contain the final one, so it spans 0 and
    // -0.25.
    EXPECT_EQ (peaks.getSample (0, 2 * 65535), -0.25f);
    EXPECT_EQ (peaks.getSample (0, 2 * 65535 + 1), 0.0f);
    // Block 65536 holds only frame 2^24, the last, so its minimum and maximum are both 0.75.
    EXPECT_EQ (peaks.getSample (0, 2 * 65536), 0.75f); // the one-frame last block
    EXPECT_EQ (peaks.getSample (0, 2 * 65536 + 1), 0.75f);
}

TEST (PeakScanner, StopLeavesThePeaksScannedSoFar)
{
    SyntheticReader reader (10 * 256, 2);
    juce::AudioBuffer<float> peaks (2, 20);
    peaks.clear();
    PeakScanner::Progress progress;
    int asked = 0;

    // The callback says stop from its fifth call on; `scan` then returns false and keeps what it
    // has written.
    EXPECT_FALSE (PeakScanner::scan (reader, peaks, progress, [&] { return ++asked > 4; }));
    EXPECT_GT (progress.columnsDone.load(), 0);
    EXPECT_LT (progress.columnsDone.load(), 20);
    // 2560 frames are exactly 10 full blocks, so each completed block adds 2 columns and 256
    // frames: frames = columns × 128.
    EXPECT_EQ (progress.columnsDone.load() * 128, progress.framesDone.load());
}

TEST (PeakScanner, PeaksThatDontFitTheReaderAreNotWritten)
{
    // 1000 frames need 4 blocks, 8 columns in each of 2 channels; 6 columns or 1 channel must be
    // refused.
    SyntheticReader reader (1000, 2);
    juce::AudioBuffer<float> tooShort (2, 6), tooFewChannels (1, 8);
    PeakScanner::Progress progress;
    EXPECT_FALSE (PeakScanner::scan (reader, tooShort, progress, {}));
    EXPECT_FALSE (PeakScanner::scan (reader, tooFewChannels, progress, {}));
}

//==============================================================================
class PeakCacheFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Members are built before `SetUp`, so `cache` names the path before the audio exists.
        ASSERT_TRUE (writeAudioFile (audio, makeSignal (2, 1000), 48000.0));
        peaks = bruteForcePeaks (readAudioFile (audio));
    }

    TempFolder temp;
    juce::File audio = temp.file ("loop.wav");
    PeakCacheFile cache { audio };
    juce::AudioBuffer<float> peaks;
};

TEST_F (PeakCacheFileTest, WrittenCacheIsA16BitWavOfTheAudiosRateAndChannels)
{
    // The cache sits beside the audio, with the audio's stem and the extension `.wpk`.
    ASSERT_EQ (cache.getFile(), temp.file ("loop.wpk"));
    ASSERT_TRUE (cache.write (peaks, 48000.0));

    juce::MemoryBlock bytes;
    ASSERT_TRUE (cache.getFile().loadFileAsData (bytes));
    ASSERT_GE (bytes.getSize(), (size_t) 44);
    EXPECT_EQ (bytes.toString().substring (0, 4), "RIFF");
    // The RIFF size field counts everything after itself and the tag: the file size minus 8.
    EXPECT_EQ (le32 (bytes, 4), bytes.getSize() - 8);
    EXPECT_EQ (juce::String (static_cast<const char*> (bytes.getData()) + 8, 4), "WAVE");

    // Walk the chunks independently of any WAV reader.
    bool sawFormat = false, sawData = false;
    // Chunks start after the 12-byte RIFF header; each has an 8-byte header, its data, and a pad
    // byte when its size is odd.
    for (size_t at = 12; at + 8 <= bytes.getSize();)
    {
        const juce::String id (static_cast<const char*> (bytes.getData()) + at, 4);
        const auto size = le32 (bytes, at + 4);
        if (id == "fmt ")
        {
            sawFormat = true;
            EXPECT_EQ (le16 (bytes, at + 8), 1);      // PCM
            EXPECT_EQ (le16 (bytes, at + 10), 2);     // channels
            EXPECT_EQ (le32 (bytes, at + 12), 48000u); // sample rate
            EXPECT_EQ (le16 (bytes, at + 22), 16);    // bits per sample
        }
        else if (id == "data")
        {
            sawData = true;
            // 4 blocks give 8 columns; 8 columns × 2 channels × 2 bytes = 32.
            EXPECT_EQ (size, 2u * 4u * 2u * 2u); // 2 x 4 blocks frames x 2 channels x 2 bytes
        }
        at += 8 + size + (size & 1);
    }
    EXPECT_TRUE (sawFormat);
    EXPECT_TRUE (sawData);

    // No temporary file is left beside it.
    EXPECT_EQ (temp.dir.getNumberOfChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, "*")
                   + temp.dir.getNumberOfChildFiles (juce::File::findFiles, ".*"),
               2);
}

TEST_F (PeakCacheFileTest, ValidCacheReadsBackAndInvalidOnesDont)
{
    ASSERT_TRUE (cache.write (peaks, 48000.0));

    juce::AudioBuffer<float> loaded (2, 8);
    loaded.clear();
    ASSERT_TRUE (cache.read (loaded));
    // One 16-bit step is 1/32768; the tolerance allows two.
    expectSameSamples (loaded, peaks, 1.0f / 16384.0f);

    // A buffer whose shape differs from the written one is not filled.
    juce::AudioBuffer<float> otherLength (2, 10), otherChannels (1, 8);
    EXPECT_FALSE (cache.read (otherLength));
    EXPECT_FALSE (cache.read (otherChannels));

    // A header that gives samples of another kind in as many bytes: the decoder would convert
    // nothing of 17-bit samples, and read 16-bit integers as floats.
    juce::MemoryBlock written;
    ASSERT_TRUE (cache.getFile().loadFileAsData (written));
    size_t fmt = 12;
    // Same chunk walk as above, stopping at the `fmt ` chunk so its fields can be patched.
    while (fmt + 8 <= written.getSize() && std::memcmp (static_cast<const char*> (written.getData()) + fmt, "fmt ", 4) != 0)
        fmt += 8 + le32 (written, fmt + 4) + (le32 (written, fmt + 4) & 1);
    ASSERT_LT (fmt + 24, written.getSize());
    // Format 1 with 17 bits and format 3 with 16 bits keep the byte layout but change its meaning;
    // `read` must refuse both.
    for (const auto& [tag, bits] : { std::pair<juce::uint16, juce::uint16> { 1, 17 }, { 3, 16 } })
    {
        auto bytes = written;
        bytes.copyFrom (&tag, (int) fmt + 8, 2);
        bytes.copyFrom (&bits, (int) fmt + 22, 2);
        ASSERT_TRUE (cache.getFile().replaceWithData (bytes.getData(), bytes.getSize()));
        EXPECT_FALSE (cache.read (loaded)) << "format " << tag << ", " << bits << " bits";
    }
    // Restoring the original bytes shows the refusals came from the patched fields alone.
    ASSERT_TRUE (cache.getFile().replaceWithData (written.getData(), written.getSize()));
    EXPECT_TRUE (cache.read (loaded));

    // An audio file changed after its cache makes the cache stale.
    audio.setLastModificationTime (cache.getFile().getLastModificationTime() + juce::RelativeTime::seconds (5));
    EXPECT_FALSE (cache.read (loaded));
}

TEST_F (PeakCacheFileTest, WrongLengthCacheIsReplacedNotAppendedTo)
{
    // 40 columns make a larger file than the 8 written next, so a file that did not shrink would
    // mean appending.
    juce::AudioBuffer<float> oldPeaks (2, 40);
    oldPeaks.clear();
    ASSERT_TRUE (cache.write (oldPeaks, 48000.0));
    const auto oldSize = cache.getFile().getSize();

    ASSERT_TRUE (cache.write (peaks, 48000.0));
    EXPECT_LT (cache.getFile().getSize(), oldSize);

    juce::AudioBuffer<float> loaded (2, 8);
    EXPECT_TRUE (cache.read (loaded));
}

TEST_F (PeakCacheFileTest, FilesOfThatNameThatArentCachesAreLeftAlone)
{
    const auto wpk = cache.getFile();

    // An unrelated file, a truncated WAV and a folder: none is read, none is replaced.
    wpk.replaceWithText ("my notes about this loop");
    // `mayWrite` refuses before any write is tried, and the write then fails too.
    EXPECT_FALSE (cache.mayWrite());
    EXPECT_FALSE (cache.write (peaks, 48000.0));
    EXPECT_EQ (wpk.loadFileAsString(), "my notes about this loop");

    // A header whose RIFF size says 36 bytes, cut off right after the `fmt ` tag.
    wpk.replaceWithText ("RIFF\x24\x00\x00\x00WAVEfmt ");
    juce::AudioBuffer<float> loaded (2, 8);
    EXPECT_FALSE (cache.read (loaded));
    EXPECT_FALSE (cache.write (peaks, 48000.0));

    wpk.deleteFile();
    wpk.createDirectory();
    EXPECT_FALSE (cache.read (loaded));
    EXPECT_FALSE (cache.write (peaks, 48000.0));
    EXPECT_TRUE (wpk.isDirectory());

    // A user's own WAV of that name, even one whose length and channels would fit the peaks.
    wpk.deleteRecursively();
    // A valid WAV with the exact shape of the peaks, not written by the cache, must still count as
    // the user's.
    ASSERT_TRUE (writeRawWav (wpk, makeSignal (2, 8), false, -1, 48000.0));
    juce::MemoryBlock users;
    ASSERT_TRUE (wpk.loadFileAsData (users));
    EXPECT_FALSE (cache.read (loaded));
    EXPECT_FALSE (cache.mayWrite());
    EXPECT_FALSE (cache.write (peaks, 48000.0));
    juce::MemoryBlock after;
    ASSERT_TRUE (wpk.loadFileAsData (after));
    EXPECT_EQ (after, users);
}

TEST_F (PeakCacheFileTest, TheCacheOfAnotherFileOfTheSameStemIsStaleButReplaceable)
{
    // "loop.wav" and "loop.aiff" share "loop.wpk", even with the same size and time.
    const auto other = temp.file ("loop.aiff");
    // Same bytes and same modification time, yet the cache tells the two audio files apart; each
    // file's cache is stale to the other.
    ASSERT_TRUE (audio.copyFileTo (other));
    ASSERT_TRUE (other.setLastModificationTime (audio.getLastModificationTime()));
    PeakCacheFile otherCache (other);
    ASSERT_EQ (otherCache.getFile(), cache.getFile());

    ASSERT_TRUE (cache.write (peaks, 48000.0));
    juce::AudioBuffer<float> loaded (2, 8);
    EXPECT_FALSE (otherCache.read (loaded));
    EXPECT_TRUE (otherCache.mayWrite());
    // Writing for `loop.aiff` replaces the stem's only cache, so `loop.wav`'s cache reads stale
    // afterwards.
    ASSERT_TRUE (otherCache.write (peaks, 48000.0));
    EXPECT_TRUE (otherCache.read (loaded));
    EXPECT_FALSE (cache.read (loaded));
}
} // namespace vesk
