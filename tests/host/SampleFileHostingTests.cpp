// The built plug-in's sample over a long session in a host: a host restoring states naming one
// sample after another into one instance, far more than the process may hold files open; and a
// sample saved over on disk while it plays, then met again by a restore or by the host's next
// prepare.
#include "HostedPlugin.h"
#include "HostedState.h"
#include "InstrumentSignals.h"

#include "tests/support/OpenFiles.h"
#include "tests/support/StderrCatcher.h"

#include <fcntl.h>
#include <unistd.h>

namespace
{
using namespace instrument_signals;

// Writes the first channels of the sample as a 32-bit float WAV file at the rate.
void writeWavAt (const juce::File& file, const Sample& sample, int numChannels, double rate)
{
    file.deleteFile();
    auto stream = file.createOutputStream();
    ASSERT_NE (stream, nullptr) << file.getFullPathName();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, (unsigned int) numChannels, 32, {}, 0));
    ASSERT_NE (writer, nullptr);
    stream.release();
    std::vector<const float*> channels;
    for (int c = 0; c < numChannels; ++c)
        channels.push_back (sample[(size_t) c].data());
    ASSERT_TRUE (writer->writeFromFloatArrays (channels.data(), numChannels, (int) sample.front().size()));
}

// Writes the bytes over the file in place: the same file (inode), new content.
bool writeInPlace (const juce::File& file, const juce::File& from)
{
    juce::MemoryBlock bytes;
    if (! from.loadFileAsData (bytes))
        return false;
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = ::write (fd, bytes.getData(), bytes.getSize()) == (ssize_t) bytes.getSize();
    return ::close (fd) == 0 && written;
}

float rms (const Output& o)
{
    double sum = 0.0;
    for (auto* c : { &o.first, &o.second })
        for (auto v : *c)
            sum += (double) v * v;
    return (float) std::sqrt (sum / (double) (o.first.size() + o.second.size()));
}

// The controller held at 0 until the smoothing has come to rest there, as in a fresh instance.
void restAtTheStart (juce::AudioPluginInstance& instance)
{
    std::vector<Step> rest (60, Step { 512, -1 });
    rest.front().controller = 0;
    render (instance, rest);
}

class SampleFileHosting : public testing::TestWithParam<HostedFormat>
{
protected:
    void SetUp() override
    {
        host = std::make_unique<HostedPlugin> (GetParam());
        ASSERT_TRUE (host->found()) << GetParam().path;
        ASSERT_TRUE (folder.createDirectory());

        auto fresh = host->createInstance();
        ASSERT_NE (fresh, nullptr) << host->lastError;
        fresh->getStateInformation (freshState);
        ASSERT_NE (hosted_state::instrumentState (freshState), nullptr);
    }

    void TearDown() override { folder.deleteRecursively(); }

    // A fresh instance's state naming the file, its marker in the middle.
    juce::MemoryBlock stateNaming (const juce::File& file) const
    {
        auto xml = hosted_state::instrumentState (freshState);
        hosted_state::setEngine (*xml, { file, md5Of (file), settings.startPosition, settings.timeSeconds, settings.speed });
        return hosted_state::withInstrumentState (freshState, *xml);
    }

    std::unique_ptr<juce::AudioPluginInstance> instanceWith (const juce::MemoryBlock& state)
    {
        auto instance = host->createInstance (44100.0, 512);
        if (instance != nullptr)
        {
            instance->setStateInformation (state.getData(), (int) state.getSize());
            instance->prepareToPlay (44100.0, 512);
        }
        return instance;
    }

    // The sample's path in the engine element a restore reads.
    static juce::String pathNamedIn (const juce::MemoryBlock& saved)
    {
        if (auto state = hosted_state::instrumentState (saved))
            for (auto* engine : hosted_state::engineElements (*state))
                if (auto* loop = engine->getChildByName ("audioloop"))
                    if (auto* client = loop->getChildByName ("audiodataclient"))
                        return client->getStringAttribute ("path");
        return {};
    }

    const ReferenceScratcher::Settings settings { 0.5, 0.25, 0.9921875, 44100.0 };
    std::unique_ptr<HostedPlugin> host;
    const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getChildFile ("quelix-sample-files-" + juce::Uuid().toString());
    juce::MemoryBlock freshState;
};
} // namespace

// 400 samples restored in turn into one instance under a limit of 256 open files: each is taken
// and plays, none is refused, and the process holds no more files open at the end than before
// the first.
TEST_P (SampleFileHosting, TakesMoreSamplesInTurnThanTheProcessMayHoldOpen)
{
    constexpr int numSamples = 400;
    juce::Array<juce::File> files;
    for (int i = 0; i < numSamples; ++i)
    {
        files.add (folder.getChildFile ("take" + juce::String (i) + ".wav"));
        writeWav (files.getLast(), makeSample (22050, i % 5));
    }

    auto instance = host->createInstance (44100.0, 512);
    ASSERT_NE (instance, nullptr) << host->lastError;
    instance->prepareToPlay (44100.0, 512);
    const auto steps = controllerSweep();

    const StderrCatcher log;
    const vesk::test::OpenFileLimit limit (256);
    ASSERT_TRUE (limit.isLowered());
    const int openBefore = vesk::test::countOpenFiles();
    for (int i = 0; i < numSamples; ++i)
    {
        SCOPED_TRACE (files[i].getFileName().toStdString());
        const auto state = stateNaming (files[i]);
        instance->setStateInformation (state.getData(), (int) state.getSize());
        ASSERT_EQ (pathNamedIn (saveOf (*instance)), files[i].getFullPathName());
        if (i % 50 == 0 || i == numSamples - 1)
        {
            ASSERT_GT (peak (render (*instance, steps)), 0.05f);
        }
    }

    // The last sample's overview and digest are read on threads of their own, which close the
    // file as they end.
    const auto end = juce::Time::getMillisecondCounter() + 10000;
    while (vesk::test::countOpenFiles() > openBefore && juce::Time::getMillisecondCounter() < end)
        juce::Thread::sleep (10);
    EXPECT_LE (vesk::test::countOpenFiles(), openBefore);
    EXPECT_FALSE (log.text().contains ("ignored")) << log.text();
}

// take.wav (20 s) plays with its marker in the middle; it is saved over with a 1-second file,
// renamed over it or copied over it in place. A second instance restored with the state plays the
// new file as a fresh instance of it plays (the old length would put its window past the new
// end, in silence), the playing instance restored with the same state again plays it too, and the
// log says the file was read anew.
TEST_P (SampleFileHosting, ASampleSavedOverWhileItPlaysIsPlayedAnewWhenRestored)
{
    const auto take = folder.getChildFile ("take.wav");
    const auto steps = controllerSweep();
    const auto newSample = makeSample (44100, 3);
    const auto expected = renderReference (newSample, settings, steps);
    ASSERT_GT (peak (expected), 0.05f);

    for (const bool inPlace : { false, true })
    {
        SCOPED_TRACE (inPlace ? "copied over in place" : "renamed over");
        writeWav (take, makeSample (20 * 44100, 1));
        const auto state = stateNaming (take);
        auto playing = instanceWith (state);
        ASSERT_NE (playing, nullptr) << host->lastError;
        ASSERT_GT (peak (render (*playing, steps)), 0.05f);

        const auto saved = folder.getChildFile ("saved.wav");
        writeWav (saved, newSample);
        if (inPlace)
        {
            juce::MemoryBlock bytes;
            ASSERT_TRUE (saved.loadFileAsData (bytes));
            const int fd = ::open (take.getFullPathName().toRawUTF8(), O_WRONLY | O_TRUNC | O_CLOEXEC);
            ASSERT_GE (fd, 0);
            ASSERT_EQ (::write (fd, bytes.getData(), bytes.getSize()), (ssize_t) bytes.getSize());
            ::close (fd);
        }
        else
        {
            ASSERT_TRUE (saved.moveFileTo (take));
        }

        const StderrCatcher log;
        auto restored = instanceWith (state);
        ASSERT_NE (restored, nullptr) << host->lastError;
        expectSameOutput (render (*restored, steps), expected, 1.0e-4f);

        // (Its smoothing goes on from where it was, so it is not the fresh instance's output; the
        // filters' ring after the old window, read past the new end, peaks at about 0.04.)
        playing->setStateInformation (state.getData(), (int) state.getSize());
        playing->prepareToPlay (44100.0, 512);
        EXPECT_GT (peak (render (*playing, steps)), 0.5f);
        EXPECT_TRUE (log.text().contains ("has changed since it was read: it is read anew")) << log.text();
    }
}

// take.wav (10 s, stereo, 44.1 kHz) plays with its marker in the middle; it is saved over with a
// 1-second file, stereo at 44.1 kHz or mono at 48 kHz, renamed over it or written in place; then
// the host prepares the instance again, at the same rate or at another, as it does when the
// plug-in is switched off and on or the audio engine restarts. The instance plays the new file as
// a fresh instance restored with the state plays it (the old file's length would put the window
// past the new end, in silence), and the log says the file was read anew.
TEST_P (SampleFileHosting, ASampleSavedOverIsPlayedAnewFromTheHostsNextPrepare)
{
    const auto take = folder.getChildFile ("take.wav");
    const auto steps = controllerSweep();
    struct Saved
    {
        const char* name;
        int numChannels;
        double rate;
    };
    const Saved savedFiles[] = { { "stereo at 44.1 kHz", 2, 44100.0 }, { "mono at 48 kHz", 1, 48000.0 } };

    for (const auto& saved : savedFiles)
        for (const bool inPlace : { false, true })
            for (const double rate : { 44100.0, 48000.0 })
            {
                SCOPED_TRACE (juce::String (saved.name) + (inPlace ? ", written in place" : ", renamed over")
                              + ", prepared at " + juce::String (rate));
                writeWav (take, makeSample (10 * 44100, 1));
                const auto state = stateNaming (take);
                auto playing = instanceWith (state);
                ASSERT_NE (playing, nullptr) << host->lastError;
                ASSERT_GT (rms (render (*playing, steps)), 0.05f);
                restAtTheStart (*playing);

                const auto beside = folder.getChildFile ("saved.wav");
                writeWavAt (beside, makeSample ((int) saved.rate, 3), saved.numChannels, saved.rate);
                ASSERT_TRUE (inPlace ? writeInPlace (take, beside) : beside.moveFileTo (take));

                // Switched off and on again: a host prepares a plug-in it has let go of.
                const StderrCatcher log;
                playing->releaseResources();
                playing->prepareToPlay (rate, 512);
                const auto played = render (*playing, steps);

                auto fresh = host->createInstance (rate, 512);
                ASSERT_NE (fresh, nullptr) << host->lastError;
                fresh->setStateInformation (state.getData(), (int) state.getSize());
                fresh->prepareToPlay (rate, 512);
                const auto expected = render (*fresh, steps);
                ASSERT_GT (rms (expected), 0.05f);
                expectSameOutput (played, expected, 1.0e-4f);
                EXPECT_TRUE (log.text().contains ("has changed since it was read: it is read anew")) << log.text();
                beside.deleteFile();
            }
}

INSTANTIATE_TEST_SUITE_P (Formats, SampleFileHosting, testing::ValuesIn (hostedFormats()), hostedFormatName);
