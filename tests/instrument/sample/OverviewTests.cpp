#include "instrument/AudioFixtures.h"
#include "framework/gui/AudioFormatManagerEx.h"
#include "framework/objects/FileDescriptor.h"
#include "framework/gui/FrubelLook.h"
#include "instrument/sample/AudioDataOverviewImage.h"
#include "instrument/sample/AudioDataPart.h"
#include "instrument/sample/AudioPart.h"
#include "instrument/sample/PeakCacheFile.h"
#include "tests/support/StallingFile.h"
#include "support/FailingCalls.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>

#include <sys/resource.h>

namespace vesk
{
using namespace vesk::testing;

namespace
{
class OverviewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerFrameFormats();
    }

    // Loads the file into a fresh client and waits for its overview.
    AudioDataOverviewImage* load (AudioPart& client, const juce::File& file)
    {
        if (! client.setFile (file, true, true) || client.getPart() == nullptr)
            return nullptr;

        auto* overview = client.getPart()->getOverview();
        if (overview != nullptr)
            waitForOverview (*overview);
        return overview;
    }

    TempFolder temp;
};

// Peak caches have their own extension, which no format claims: open them as WAV.
std::unique_ptr<juce::AudioFormatReader> readWav (const juce::File& file)
{
    juce::WavAudioFormat wav;
    return std::unique_ptr<juce::AudioFormatReader> (wav.createReaderFor (file.createInputStream().release(), true));
}

juce::Image blankImage (int w, int h)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    return image;
}

bool sameImages (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

bool anyPixelIn (const juce::Image& image, juce::Rectangle<int> area)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return true;
    return false;
}
} // namespace

TEST_F (OverviewTest, ScanWritesTheCacheAndTheNextLoadReadsIt)
{
    const auto audio = makeSignal (2, 5000);
    const auto file = temp.file ("loop.wav");
    ASSERT_TRUE (writeAudioFile (file, audio));
    const auto wpk = temp.file ("loop.wpk");

    juce::AudioBuffer<float> scanned;
    {
        AudioPart client (true);
        auto* overview = load (client, file);
        ASSERT_NE (overview, nullptr);
        ASSERT_TRUE (overview->isComplete());
        EXPECT_FALSE (overview->wasReadFromCache());
        EXPECT_EQ (overview->getPeaks()->getNumSamples(), 2 * 20);
        EXPECT_EQ (overview->getFramesDone(), 5000);
        scanned.makeCopyOf (*overview->getPeaks());
        client.getPart()->getOverview()->waitForScan (-1);
    }
    ASSERT_TRUE (wpk.existsAsFile());
    const auto written = wpk.getLastModificationTime();

    {
        AudioPart client (true);
        auto* overview = load (client, file);
        ASSERT_NE (overview, nullptr);
        EXPECT_TRUE (overview->wasReadFromCache());
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 40; ++i)
                EXPECT_NEAR (overview->getPeaks()->getSample (c, i), scanned.getSample (c, i), 1.0f / 16384.0f);
    }

    // The audio changes after its cache: the stale cache is scanned again and replaced.
    ASSERT_TRUE (writeAudioFile (file, makeSignal (2, 6000)));
    file.setLastModificationTime (written + juce::RelativeTime::seconds (10));
    {
        AudioPart client (true);
        auto* overview = load (client, file);
        ASSERT_NE (overview, nullptr);
        EXPECT_FALSE (overview->wasReadFromCache());
        EXPECT_EQ (overview->getPeaks()->getNumSamples(), 2 * 24);
        overview->waitForScan (-1);
    }
    auto cache = readWav (wpk);
    ASSERT_NE (cache, nullptr);
    EXPECT_EQ (cache->lengthInSamples, 48);
}

TEST_F (OverviewTest, AnUnrelatedFileOfTheCachesNameIsLeftAlone)
{
    const auto file = temp.file ("loop.flac");
    ASSERT_TRUE (writeAudioFile (file, makeSignal (1, 3000)));
    const auto wpk = temp.file ("loop.wpk");
    wpk.replaceWithText ("someone else's file");

    AudioPart client (true);
    auto* overview = load (client, file);
    ASSERT_NE (overview, nullptr);
    EXPECT_TRUE (overview->isComplete());
    overview->waitForScan (-1);
    EXPECT_EQ (wpk.loadFileAsString(), "someone else's file");
}

// A sample saved over (another file renamed over it) while its overview is scanned: the peaks of
// the old file are not written as the cache of the new one, which would show the old waveform
// for the new file from then on.
TEST_F (OverviewTest, PeaksOfAFileSavedOverWhileItIsScannedAreNotCachedForTheNewFile)
{
    const auto file = temp.file ("take.wav");
    ASSERT_TRUE (writeAudioFile (file, makeSignal (2, 200000)));
    const auto size = file.getSize();

    AudioPart client (true);
    {
        // Reads of the last quarter wait: the scan's (and the digest's).
        test::StallingFile stall (file, size * 3 / 4, size);
        ASSERT_TRUE (client.setFile (file, true, true));
        auto* overview = client.getPart()->getOverview();
        ASSERT_NE (overview, nullptr);
        ASSERT_TRUE (stall.waitForStalledReads (2, 10000));

        const auto saved = temp.file ("saved.wav");
        ASSERT_TRUE (writeAudioFile (saved, makeSignal (2, 100000, 880.0)));
        ASSERT_TRUE (saved.moveFileTo (file));
        stall.release();
        ASSERT_TRUE (overview->waitForScan (10000));
    }

    juce::AudioBuffer<float> peaks;
    EXPECT_LT (PeakCacheFile (file).read (peaks, 2, std::numeric_limits<juce::int64>::max()), 0);
}

TEST_F (OverviewTest, AUsersWavNamedLikeTheCacheIsNeitherReadNorReplaced)
{
    // "take.wpk" is a recording of the user's beside "take.wav", as long as the peaks would be.
    const auto file = temp.file ("take.wav");
    ASSERT_TRUE (writeAudioFile (file, makeSignal (2, 2560)));
    const auto wpk = temp.file ("take.wpk");
    ASSERT_TRUE (writeRawWav (wpk, makeSignal (2, 20), false));
    juce::MemoryBlock users;
    ASSERT_TRUE (wpk.loadFileAsData (users));

    AudioPart client (true);
    auto* overview = load (client, file);
    ASSERT_NE (overview, nullptr);
    overview->waitForScan (-1);
    EXPECT_TRUE (overview->isComplete());
    EXPECT_FALSE (overview->wasReadFromCache());
    juce::MemoryBlock after;
    ASSERT_TRUE (wpk.loadFileAsData (after));
    EXPECT_EQ (after, users);
}

// What a write of the cache cut off left beside the sample (an empty hidden file, or the start of
// a cache) is removed when the sample is loaded again; files of the user's that look alike stay.
// A write that fails leaves nothing, and the cache it would have replaced stays as it was.
TEST_F (OverviewTest, WritesOfTheCacheThatWereCutOffLeaveNothingBehind)
{
    const auto file = temp.file ("loop.wav");
    ASSERT_TRUE (writeAudioFile (file, makeSignal (2, 50000)));
    const auto other = temp.file ("other.wav");
    ASSERT_TRUE (writeAudioFile (other, makeSignal (2, 3000)));
    juce::AudioBuffer<float> otherPeaks (2, 24);
    otherPeaks.clear();
    ASSERT_TRUE (PeakCacheFile (other).write (otherPeaks, 44100.0));
    juce::MemoryBlock cacheStart;
    ASSERT_TRUE (temp.file ("other.wpk").loadFileAsData (cacheStart));
    cacheStart.setSize (cacheStart.getSize() - 16); // cut in its peaks

    const auto leftOver = [this] (const char* name, const void* data, size_t size) {
        const auto f = temp.file (name);
        EXPECT_TRUE (size == 0 ? f.create().wasOk() : f.replaceWithData (data, size));
        EXPECT_TRUE (f.existsAsFile());
        return f;
    };
    const juce::File removed[] = { leftOver (".loop_temp1a2b3c4d.wpk", "", 0),
                                   leftOver (".loop_tempff2.wpk", cacheStart.getData(), cacheStart.getSize()) };
    const juce::File kept[] = { leftOver (".loop_tempnotes.wpk", "notes", 5), leftOver (".loop_temp12.wpk", "mine", 4),
                                leftOver ("loop_temp34.wpk", "", 0), leftOver (".other_temp56.wpk", "", 0) };

    {
        AudioPart client (true);
        auto* overview = load (client, file);
        ASSERT_NE (overview, nullptr);
        overview->waitForScan (-1);
        EXPECT_FALSE (overview->wasReadFromCache());
    }
    for (const auto& f : removed)
        EXPECT_FALSE (f.exists()) << f.getFileName();
    for (const auto& f : kept)
        EXPECT_TRUE (f.existsAsFile()) << f.getFileName();

    const auto wpk = temp.file ("loop.wpk");
    juce::MemoryBlock written;
    ASSERT_TRUE (wpk.loadFileAsData (written));

    // Writes past the size the process may write fail (the signal that would end the process
    // for it is ignored meanwhile).
    const auto hiddenFiles = [this] { return temp.dir.findChildFiles (juce::File::findFiles, false, ".loop_temp*").size(); };
    const auto before = hiddenFiles();
    {
        const auto oldHandler = std::signal (SIGXFSZ, SIG_IGN);
        rlimit oldLimit {};
        ASSERT_EQ (::getrlimit (RLIMIT_FSIZE, &oldLimit), 0);
        rlimit small = oldLimit;
        small.rlim_cur = 1000;
        ASSERT_EQ (::setrlimit (RLIMIT_FSIZE, &small), 0);

        juce::AudioBuffer<float> peaks (2, 2 * 196);
        peaks.clear();
        const bool ok = PeakCacheFile (file).write (peaks, 44100.0);

        ::setrlimit (RLIMIT_FSIZE, &oldLimit);
        std::signal (SIGXFSZ, oldHandler);
        EXPECT_FALSE (ok);
    }
    EXPECT_EQ (hiddenFiles(), before);
    juce::MemoryBlock after;
    ASSERT_TRUE (wpk.loadFileAsData (after));
    EXPECT_EQ (after, written);
}

// A write of the cache under way, in this program or another, holds its temporary file locked:
// what looks like a leftover is left alone while it is held, and removed once no one holds it.
TEST_F (OverviewTest, ACacheBeingWrittenIsNoLeftover)
{
    const auto file = temp.file ("loop.wav");
    ASSERT_TRUE (writeAudioFile (file, makeSignal (2, 3000)));
    const auto writing = temp.file (".loop_temp5e5e.wpk");
    ASSERT_TRUE (writing.create().wasOk());

    FileDescriptor held;
    held.fd = ::open (writing.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
    ASSERT_TRUE (lockWhileNamed (held.fd, writing.getFullPathName(), true));
    EXPECT_EQ (PeakCacheFile (file).removeLeftovers(), 0);
    EXPECT_TRUE (writing.existsAsFile());

    ::close (std::exchange (held.fd, -1));
    EXPECT_EQ (PeakCacheFile (file).removeLeftovers(), 1);
    EXPECT_FALSE (writing.exists());
}

// Where the file system takes no locks (flock fails with ENOLCK: NFS without its lock daemon),
// the cache is written without one; a lock that fails otherwise, or a write that fails there too
// (a full disk), writes no cache. Either way nothing is left beside the sample but its cache, and
// the overview shows the waveform it scanned.
TEST_F (OverviewTest, WhereTheCacheCannotBeLockedItIsWrittenWithoutTheLockOrLeavesNothing)
{
    struct Case
    {
        const char* what;
        int lockError, writeError;
        bool cached;
    };
    const Case cases[] = {
        { "locks refused", ENOLCK, 0, true },
        { "locks refused, the disk full", ENOLCK, ENOSPC, false },
        { "a lock that fails otherwise", EIO, 0, false },
    };
    juce::AudioBuffer<float> audio (1, 10000);
    for (int i = 0; i < 10000; ++i)
        audio.setSample (0, i, i < 5000 || (i / 50) % 2 == 0 ? 0.5f : -0.5f);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TempFolder folder;
        const auto file = folder.file ("square.wav");
        ASSERT_TRUE (writeAudioFile (file, audio));

        auto image = blankImage (100, 60);
        {
            FailingCalls calls (folder.dir);
            calls.failLocks (c.lockError);
            calls.failWrites (c.writeError);
            AudioPart client (true);
            auto* overview = load (client, file);
            ASSERT_NE (overview, nullptr);
            ASSERT_TRUE (overview->waitForScan (10000));
            EXPECT_TRUE (overview->isComplete());
            EXPECT_GE (calls.getFailedLocks(), 1);
            juce::Graphics g (image);
            client.getPart()->paint (g, image.getBounds());
        }
        EXPECT_EQ (image.getPixelAt (20, 20), colourWhite);
        EXPECT_EQ (image.getPixelAt (80, 40), colourDimWhite);

        juce::StringArray left;
        for (const auto& f : folder.dir.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
            left.add (f.getFileName());
        left.sort (false);
        EXPECT_EQ (left.joinIntoString (", "), c.cached ? "square.wav, square.wpk" : "square.wav");
        juce::AudioBuffer<float> peaks;
        EXPECT_EQ (PeakCacheFile (file).read (peaks, 1, std::numeric_limits<juce::int64>::max()), c.cached ? 10000 : -1);
    }
}

TEST_F (OverviewTest, SixChannelsAreEachScanned)
{
    const auto audio = makeSignal (6, 2000);
    const auto file = temp.file ("six.wav");
    ASSERT_TRUE (writeAudioFile (file, audio, 48000.0, 24));

    AudioPart client (true);
    auto* overview = load (client, file);
    ASSERT_NE (overview, nullptr);
    const auto decoded = readAudioFile (file);
    ASSERT_EQ (overview->getPeaks()->getNumChannels(), 6);
    for (int c = 0; c < 6; ++c)
    {
        const auto range = decoded.findMinMax (c, 256, 256);
        EXPECT_EQ (overview->getPeaks()->getSample (c, 2), range.getStart()) << c;
        EXPECT_EQ (overview->getPeaks()->getSample (c, 3), range.getEnd()) << c;
    }
    overview->waitForScan (-1);
    auto cache = readWav (temp.file ("six.wpk"));
    ASSERT_NE (cache, nullptr);
    EXPECT_EQ (cache->numChannels, 6u);
    EXPECT_EQ (cache->sampleRate, 48000.0);
}

TEST_F (OverviewTest, PaintShowsNoPeakDataThenProgressThenTheWaveform)
{
    const int w = 100, h = 60;

    // No peaks yet.
    auto image = blankImage (w, h);
    {
        juce::Graphics g (image);
        g.setColour (colourWhite);
        AudioDataOverviewImage::paintPeaks (g, nullptr, nullptr, 0, 0, 0, 0, 0, w, h, 0, 0.0, 1.0);
    }
    auto reference = blankImage (w, h);
    {
        juce::Graphics g (reference);
        g.setColour (colourWhite);
        g.drawFittedText ("no peak data", 0, 0, w, h, juce::Justification::centred, 3, 0.7f);
    }
    EXPECT_TRUE (anyPixelIn (image, image.getBounds()));
    EXPECT_TRUE (sameImages (image, reference));

    // Half scanned: 25600 frames of full-scale square wave, 100 blocks of peaks, 50 filled.
    juce::AudioBuffer<float> peaks (1, 200);
    peaks.clear();
    for (int k = 0; k < 50; ++k)
    {
        peaks.setSample (0, 2 * k, -0.8f);
        peaks.setSample (0, 2 * k + 1, 0.8f);
    }
    image = blankImage (w, h);
    {
        juce::Graphics g (image);
        AudioDataOverviewImage::paintPeaks (g, &peaks, nullptr, 25600, 12800, 100, 0, 0, w, h, 0, 0.0, 1.0);
    }
    // Left half: lines from 0.1 h to 0.9 h; the right half repeats the last filled values.
    EXPECT_EQ (image.getPixelAt (10, 3).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (10, 10), colourDimWhite);
    EXPECT_EQ (image.getPixelAt (90, 50), colourDimWhite);
    auto percentOnly = blankImage (w, h);
    {
        juce::Graphics g (percentOnly);
        g.setFont ((float) (h / 2));
        g.setColour (colourHighlight.withAlpha (0.5f));
        g.drawFittedText ("50%", 0, 0, w, h, juce::Justification::centred, 1, 0.7f);
    }
    EXPECT_TRUE (anyPixelIn (percentOnly, percentOnly.getBounds()));
    // The percentage is drawn over the lines: where it has ink, the image differs from lines alone.
    auto linesOnly = blankImage (w, h);
    {
        juce::Graphics g (linesOnly);
        AudioDataOverviewImage::paintPeaks (g, &peaks, nullptr, 25600, 25600, 100, 0, 0, w, h, 0, 0.0, 1.0);
    }
    EXPECT_FALSE (sameImages (image, linesOnly));

    // Complete: a constant +0.5 in the first half (drawn in white from the value to the centre),
    // +-0.5 in the second (dim white across the centre); no text.
    for (int k = 0; k < 100; ++k)
    {
        peaks.setSample (0, 2 * k, k < 50 ? 0.5f : -0.5f);
        peaks.setSample (0, 2 * k + 1, 0.5f);
    }
    image = blankImage (w, h);
    {
        juce::Graphics g (image);
        AudioDataOverviewImage::paintPeaks (g, &peaks, nullptr, 25600, 25600, 200, 0, 0, w, h, 0, 0.0, 1.0);
    }
    const struct { int x, y; juce::Colour colour; } pixels[] = {
        { 20, 20, colourWhite }, { 20, 10, {} }, { 20, 40, {} },
        { 80, 20, colourDimWhite }, { 80, 40, colourDimWhite }, { 80, 10, {} }, { 80, 50, {} },
    };
    for (const auto& p : pixels)
        EXPECT_EQ (image.getPixelAt (p.x, p.y), p.colour) << p.x << ", " << p.y;

    // Values beyond full scale are pinned to the band's edges: the last block, -3 to +3,
    // zoomed in over the whole width.
    peaks.setSample (0, 198, -3.0f);
    peaks.setSample (0, 199, 3.0f);
    image = blankImage (w, h);
    {
        juce::Graphics g (image);
        AudioDataOverviewImage::paintPeaks (g, &peaks, nullptr, 25600, 25600, 200, 0, 0, w, h, 0, 0.99, 1.0);
    }
    for (int x : { 0, 50, w - 1 })
        for (int y : { 0, h / 2, h - 1 })
            EXPECT_EQ (image.getPixelAt (x, y), colourDimWhite) << x << ", " << y;
}

TEST_F (OverviewTest, PartPaintsItsOverviewIntoAnImage)
{
    juce::AudioBuffer<float> audio (1, 10000);
    for (int i = 0; i < 10000; ++i)
        audio.setSample (0, i, i < 5000 || (i / 50) % 2 == 0 ? 0.5f : -0.5f);
    const auto file = temp.file ("square.wav");
    ASSERT_TRUE (writeAudioFile (file, audio));

    AudioPart client (true);
    auto* overview = load (client, file);
    ASSERT_NE (overview, nullptr);
    ASSERT_TRUE (overview->isComplete());

    auto image = blankImage (100, 60);
    {
        juce::Graphics g (image);
        client.getPart()->paint (g, image.getBounds());
    }
    EXPECT_EQ (image.getPixelAt (20, 20), colourWhite);
    EXPECT_EQ (image.getPixelAt (20, 40).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (80, 20), colourDimWhite);
    EXPECT_EQ (image.getPixelAt (80, 40), colourDimWhite);
    overview->waitForScan (-1);
}
} // namespace vesk
