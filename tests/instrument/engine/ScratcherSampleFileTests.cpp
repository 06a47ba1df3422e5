// The engine's sample over a long session: samples loaded one after another, and a sample's file
// changed on disk while it is in use (saved over by an editor, copied over, cut, removed).
#include <gtest/gtest.h>

#include "instrument/AudioFixtures.h"
#include "instrument/engine/Scratcher.h"
#include "instrument/files/ResourceManager.h"
#include "instrument/sample/AudioDataOverviewImage.h"
#include "instrument/sample/AudioDataPart.h"
#include "tests/support/LogCatcher.h"
#include "tests/support/MessagePump.h"
#include "tests/support/OpenFiles.h"

#include <juce_cryptography/juce_cryptography.h>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesk
{
using namespace vesk::testing;

namespace
{
struct ScratcherSampleFileTest : ::testing::Test
{
    void SetUp() override { registerFrameFormats(); }

    void TearDown() override
    {
        // Every engine is gone: so is what their samples held.
        EXPECT_EQ (ResourceManager::getInstanceWithoutCreating(), nullptr);
    }

    TempFolder temp;
};

// A stereo sample whose every frame is level (16-bit, so 0.25 and 0.5 read back exactly).
juce::AudioBuffer<float> constantSample (int frames, float level)
{
    juce::AudioBuffer<float> audio (2, frames);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (audio.getWritePointer (c), level, frames);
    return audio;
}

// Moves the start marker and delivers its change message, which refills the window.
void moveMarker (Scratcher& engine, double position)
{
    engine.getStartMarker().setPosition (true, position);
    engine.getStartMarker().dispatchPendingMessages();
}

// take.wav (4 s at 0.25) written in the folder, and played by the engine from its middle.
juce::File playTakeFromItsMiddle (Scratcher& engine, const TempFolder& folder)
{
    const auto take = folder.file ("take.wav");
    EXPECT_TRUE (writeAudioFile (take, constantSample (176400, 0.25f)));
    engine.prepare (44100.0);
    engine.loadFile (take);
    moveMarker (engine, 0.5);
    return take;
}

// The window's middle frame (the one under the start marker), left channel.
float levelUnderMarker (const Scratcher& engine)
{
    const auto window = engine.copyWindow();
    return window.getNumSamples() > 0 ? window.getSample (0, window.getNumSamples() / 2) : 0.0f;
}

juce::String stateOf (Scratcher& engine)
{
    juce::XmlElement parent ("root");
    engine.addToXml (&parent, 0);
    return parent.toString();
}

void restore (Scratcher& engine, const juce::String& state)
{
    auto parent = juce::parseXML (state);
    ASSERT_NE (parent, nullptr);
    engine.restoreFromParent (parent.get(), 0, nullptr);
}

// Writes the bytes over the file in place: the same file (inode), new content.
bool writeInPlace (const juce::File& file, const juce::MemoryBlock& bytes)
{
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = ::write (fd, bytes.getData(), bytes.getSize()) == (ssize_t) bytes.getSize();
    return ::close (fd) == 0 && written;
}

int linesContaining (const LogCatcher& log, const juce::String& text)
{
    int n = 0;
    for (const auto& line : log.lines)
        n += line.contains (text) ? 1 : 0;
    return n;
}

const juce::String readAnew = "has changed since it was read: it is read anew";
} // namespace

// A person auditions sample after sample in one instance, far more than the process may hold
// files open: none is refused, the process holds no more files open at the end than before the
// first, and a sample no longer used is gone (its overview and memory with it).
TEST_F (ScratcherSampleFileTest, TakesMoreSamplesInTurnThanTheProcessMayHoldOpenRefusingNone)
{
    constexpr int numSamples = 400;
    juce::Array<juce::File> files;
    for (int i = 0; i < numSamples; ++i)
    {
        files.add (temp.file ("take" + juce::String (i) + ".wav"));
        ASSERT_TRUE (writeAudioFile (files.getLast(), makeSignal (2, 2000 + i)));
    }

    LogCatcher log;
    Scratcher engine;
    engine.prepare (44100.0);
    const test::OpenFileLimit limit (256);
    ASSERT_TRUE (limit.isLowered());

    const int openBefore = test::countOpenFiles();
    int stillThere = 0;
    juce::WeakReference<AudioDataPart> previous;
    for (int i = 0; i < numSamples; ++i)
    {
        SCOPED_TRACE (files[i].getFileName().toStdString());
        engine.loadFile (files[i]);
        auto* part = engine.getPart().getPart();
        ASSERT_NE (part, nullptr);
        ASSERT_EQ (part->getPath(), files[i]);
        ASSERT_EQ (part->getLength(), 2000.0 + i);
        // Its scan ends (writing the peak cache last) and closes the file.
        ASSERT_TRUE (part->getOverview()->waitForScan (20000) && part->getOverview()->isComplete());
        ASSERT_GT (engine.copyWindow().getMagnitude (0, engine.copyWindow().getNumSamples()), 0.1f);

        stillThere += previous.get() != nullptr ? 1 : 0;
        previous = part;
    }

    // The sample in use holds no file either, once its overview and digest are read.
    EXPECT_EQ (digestOf (engine.getPart()).length(), 32);
    EXPECT_EQ (stillThere, 0);
    EXPECT_LE (test::countOpenFiles(), openBefore);
    EXPECT_EQ (ResourceManager::getInstanceWithoutCreating()->getNumResources(), 1);
    EXPECT_TRUE (log.lines.isEmpty()) << log.lines.joinIntoString ("\n");
}

// take.wav (4 s at 0.25) plays with the marker in its middle; then it is changed on disk to a
// 0.5 s file at 0.5, in each of the ways an editor or a person saves (or to a 4-s file at 0.5,
// written over it in place: the same file and size, a later modification time), and the change
// is met in each of the ways an instance comes to the file again. The instance that meets it reads the
// file anew (its length, overview and digest, and a window from it: the old length would put
// the window past the new end, in silence), and one line of the log says so. Until then the
// instance plays what it holds.
TEST_F (ScratcherSampleFileTest, AChangedSampleIsReadAnewWhereverItIsMetAgain)
{
    struct Change
    {
        const char* name;
        std::function<bool (const juce::File& take, const juce::File& beside)> apply;
        int frames = 22050; // the file's length after the change
    };
    const Change changes[] = {
        { "another file renamed over it",
          [] (const juce::File& take, const juce::File& beside) {
              return writeAudioFile (beside.withFileExtension ("wav"), constantSample (22050, 0.5f))
                  && beside.withFileExtension ("wav").moveFileTo (take);
          } },
        { "a WAV copied over it in place",
          [] (const juce::File& take, const juce::File& beside) {
              juce::MemoryBlock bytes;
              return writeAudioFile (beside.withFileExtension ("wav"), constantSample (22050, 0.5f))
                  && beside.withFileExtension ("wav").loadFileAsData (bytes) && writeInPlace (take, bytes);
          } },
        { "an AIFF copied over it in place",
          [] (const juce::File& take, const juce::File& beside) {
              juce::MemoryBlock bytes;
              return writeAudioFile (beside.withFileExtension ("aiff"), constantSample (22050, 0.5f))
                  && beside.withFileExtension ("aiff").loadFileAsData (bytes) && writeInPlace (take, bytes);
          } },
        // Within one tick of the clock that stamps files, a write leaves the time as it was: the
        // later time is set, as a write a moment later would leave it.
        { "a WAV of the same size written over it in place",
          [] (const juce::File& take, const juce::File& beside) {
              juce::MemoryBlock bytes;
              struct stat before {};
              if (::stat (take.getFullPathName().toRawUTF8(), &before) != 0)
                  return false;
              timespec later[2] = { before.st_atim, before.st_mtim };
              later[1].tv_sec += 1;
              return writeAudioFile (beside.withFileExtension ("wav"), constantSample (176400, 0.5f))
                  && beside.withFileExtension ("wav").loadFileAsData (bytes) && (juce::int64) bytes.getSize() == take.getSize()
                  && writeInPlace (take, bytes) && ::utimensat (AT_FDCWD, take.getFullPathName().toRawUTF8(), later, 0) == 0;
          },
          176400 },
    };

    enum class Meeting
    {
        markerMoved,
        restoredIntoAnotherInstance,
        sameStateRestoredAgain,
        loadedAgain,
        preparedAgain,
        preparedAtAnotherRate
    };
    const std::pair<const char*, Meeting> meetings[] = {
        { "the marker moved", Meeting::markerMoved },
        { "restored into another instance", Meeting::restoredIntoAnotherInstance },
        { "the same state restored again", Meeting::sameStateRestoredAgain },
        { "loaded again", Meeting::loadedAgain },
        { "prepared again", Meeting::preparedAgain },
        { "prepared at another rate", Meeting::preparedAtAnotherRate },
    };

    for (const auto& change : changes)
        for (const auto& [meetingName, meeting] : meetings)
        {
            SCOPED_TRACE (std::string (change.name) + ", " + meetingName);
            const TempFolder folder;
            Scratcher playing;
            const auto take = playTakeFromItsMiddle (playing, folder);
            ASSERT_NE (playing.getPart().getPart(), nullptr);
            ASSERT_TRUE (waitForOverview (*playing.getPart().getPart()->getOverview()));
            ASSERT_EQ (levelUnderMarker (playing), 0.25f);
            ASSERT_FALSE (digestOf (playing.getPart()).isEmpty());
            const auto state = stateOf (playing);

            LogCatcher log;
            ASSERT_TRUE (change.apply (take, folder.file ("new")));
            const auto newDigest = juce::MD5 (take).toHexString();
            EXPECT_EQ (levelUnderMarker (playing), 0.25f); // what it holds, until it meets the change

            Scratcher other;
            other.prepare (44100.0);
            auto& met = meeting == Meeting::restoredIntoAnotherInstance ? other : playing;
            switch (meeting)
            {
                case Meeting::markerMoved: moveMarker (playing, 0.45); break;
                case Meeting::restoredIntoAnotherInstance: restore (other, state); break;
                case Meeting::sameStateRestoredAgain: restore (playing, state); break;
                case Meeting::loadedAgain: playing.loadFile (take); break;
                case Meeting::preparedAgain: playing.prepare (44100.0); break;
                case Meeting::preparedAtAnotherRate: playing.prepare (48000.0); break;
            }

            auto* part = met.getPart().getPart();
            ASSERT_NE (part, nullptr);
            EXPECT_EQ (part->getLength(), (double) change.frames);
            EXPECT_EQ (levelUnderMarker (met), 0.5f);
            ASSERT_TRUE (waitForOverview (*part->getOverview()));
            EXPECT_EQ (part->getOverview()->getTotalFrames(), change.frames);
            EXPECT_FALSE (part->getOverview()->wasReadFromCache());
            const auto* peaks = part->getOverview()->getPeaks();
            EXPECT_NEAR (peaks->getMagnitude (0, peaks->getNumSamples()), 0.5f, 1.0e-3f);
            EXPECT_EQ (digestOf (met.getPart()), newDigest);
            EXPECT_EQ (linesContaining (log, readAnew), 1) << log.lines.joinIntoString ("\n");

            // The instance that still held the old file meets the change as its marker moves, and
            // takes the file as it was read anew, without a second line.
            if (&met != &playing)
            {
                EXPECT_EQ (levelUnderMarker (playing), 0.25f);
                moveMarker (playing, 0.45);
                EXPECT_EQ (playing.getPart().getPart(), part);
                EXPECT_EQ (levelUnderMarker (playing), 0.5f);
                EXPECT_EQ (linesContaining (log, readAnew), 1);
            }
        }
}

// A file changed into one that can't be read as it was: cut to half (it reads as the frames it
// holds), emptied, removed, or replaced by a folder or a named pipe. The marker moves: nothing
// hangs or fails, the window is finite, and the log says why.
TEST_F (ScratcherSampleFileTest, AChangedSampleThatCannotBeReadAsBeforePlaysFiniteSoundAndSaysWhy)
{
    struct Case
    {
        const char* name;
        std::function<bool (const juce::File&)> apply;
        const char* reason;
        float levelUnderMarker;
    };
    const Case cases[] = {
        { "cut to half", [] (const juce::File& f) { return ::truncate (f.getFullPathName().toRawUTF8(), f.getSize() / 2) == 0; },
          "is cut short", 0.25f },
        { "emptied", [] (const juce::File& f) { return ::truncate (f.getFullPathName().toRawUTF8(), 0) == 0; }, "was ignored", 0.0f },
        { "removed", [] (const juce::File& f) { return f.deleteFile(); }, "it does not exist", 0.0f },
        { "replaced by a folder", [] (const juce::File& f) { return f.deleteFile() && f.createDirectory().wasOk(); },
          "it is a folder", 0.0f },
        { "replaced by a named pipe", [] (const juce::File& f) { return f.deleteFile() && makeFifo (f); }, "it is a named pipe", 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const TempFolder folder;
        Scratcher engine;
        const auto take = playTakeFromItsMiddle (engine, folder);
        ASSERT_EQ (levelUnderMarker (engine), 0.25f);

        LogCatcher log;
        ASSERT_TRUE (c.apply (take));
        moveMarker (engine, 0.55); // past the middle: past the end of half the file

        EXPECT_EQ (levelUnderMarker (engine), c.levelUnderMarker);
        const auto window = engine.copyWindow();
        for (int i = 0; i < window.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (window.getSample (0, i)) && std::isfinite (window.getSample (window.getNumChannels() - 1, i)));
        std::vector<float> first (512), second (512);
        engine.setPosition (0.3);
        engine.renderBlock (0, 512, first.data(), second.data());
        for (size_t i = 0; i < first.size(); ++i)
            ASSERT_TRUE (std::isfinite (first[i]) && std::isfinite (second[i]));
        EXPECT_GE (linesContaining (log, c.reason), 1) << log.lines.joinIntoString ("\n");
    }
}

// A host restores states naming two samples in turn on a thread of its own while the message
// thread delivers the start marker's messages, each of which looks at the sample's file (its path
// and what is there now). Whatever the order the two come in, the engine ends with the last
// state's sample and plays it.
TEST_F (ScratcherSampleFileTest, RestoresOnAHostsThreadWhileTheMessageThreadLooksAtTheSample)
{
    const auto first = temp.file ("first.wav"), second = temp.file ("second.wav");
    ASSERT_TRUE (writeAudioFile (first, constantSample (44100, 0.25f)));
    ASSERT_TRUE (writeAudioFile (second, constantSample (88200, 0.5f)));

    Scratcher engine;
    engine.prepare (44100.0);
    juce::StringArray states;
    for (const auto& file : { first, second })
    {
        engine.loadFile (file);
        moveMarker (engine, 0.5);
        states.add (stateOf (engine));
    }

    constexpr int numRestores = 100;
    std::atomic<bool> done { false };
    std::thread host ([&] {
        for (int i = 0; i < numRestores; ++i)
            restore (engine, states[i % 2]);
        done = true;
    });
    EXPECT_TRUE (test::pumpUntil ([&] { return done.load(); }, 120000));
    host.join();
    test::pumpPending();

    auto* part = engine.getPart().getPart();
    ASSERT_NE (part, nullptr);
    EXPECT_EQ (engine.getPart().getPath(), second);
    EXPECT_EQ (part->getPath(), second);
    EXPECT_EQ (levelUnderMarker (engine), 0.5f);
}
} // namespace vesk
