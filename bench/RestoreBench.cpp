// Restoring a session whose sample is long: a state naming a generated one-hour stereo WAV
// (16-bit, 44.1 kHz, 635 MB) handed to a fresh, prepared instance, with the file's pages
// dropped from the system's cache before every restore (as after a reboot). The time is how
// long setStateInformation takes to return ("return" is the benchmark's own time);
// "first_sound_ms" is the time from the call until the first block with sound, controller 1
// moving from the first block on. For comparison, the time to digest the whole file cold, which
// every restore used to spend on the host's thread.
#include "frame/VeskStudioFrame.h"
#include "instrument/Quelix.h"
#include "instrument/files/RegularFile.h"
#include "instrument/sample/AudioDataOverviewImage.h"
#include "instrument/sample/AudioDataPart.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
using Clock = std::chrono::steady_clock;

double millisecondsSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

// Asks the system to forget the file's cached pages, so that the next read goes to the disk.
void dropFromCache (const juce::File& file)
{
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY);
    if (fd >= 0)
    {
        ::fdatasync (fd);
        ::posix_fadvise (fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close (fd);
    }
}

vesk::ScratcherModule& moduleOf (juce::AudioProcessor& instance)
{
    auto* frame = dynamic_cast<vesk::VeskStudioFrame*> (&instance);
    return dynamic_cast<vesk::Quelix*> (frame->getProduct())->getModule();
}

// The one-hour sample, its peak cache as an earlier session left it, and a state naming it.
struct LongSession
{
    LongSession()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile ("quelix-bench-" + juce::Uuid().toString())),
          file (folder.getChildFile ("hour.wav"))
    {
        folder.createDirectory();
        constexpr int rate = 44100, chunk = 1 << 16;
        constexpr juce::int64 frames = (juce::int64) rate * 3600;
        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (new juce::FileOutputStream (file), rate, 2, 16, {}, 0));
        juce::AudioBuffer<float> audio (2, chunk);
        for (juce::int64 done = 0; done < frames; done += chunk)
        {
            const int n = (int) juce::jmin ((juce::int64) chunk, frames - done);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                    audio.setSample (c, i, 0.5f * std::sin ((float) ((done + i) % 44100) * 0.031f * (float) (c + 1)));
            writer->writeFromAudioSampleBuffer (audio, 0, n);
        }
        writer.reset();

        // Loaded once, as the user did when the session was made: the digest and the peak
        // cache exist when the session is reopened.
        std::unique_ptr<juce::AudioProcessor> instance (createPluginFilter());
        instance->prepareToPlay (44100.0, 512);
        auto& part = moduleOf (*instance).getScratcher().getPart();
        part.setFile (file, true, true);
        moduleOf (*instance).getScratcher().getStartMarker().setPosition (true, 0.5);
        while (part.getMd5().isEmpty())
            juce::Thread::sleep (10);
        while (part.getPart() != nullptr && ! part.getPart()->getOverview()->isComplete())
            juce::Thread::sleep (10);
        instance->getStateInformation (state);
    }

    ~LongSession() { folder.deleteRecursively(); }

    juce::File folder, file;
    juce::MemoryBlock state;
};

LongSession& session()
{
    static LongSession s;
    return s;
}

void RestoreStateNamingOneHourSample (benchmark::State& state)
{
    auto& s = session();
    double firstSound = 0.0;

    for (auto _ : state)
    {
        std::unique_ptr<juce::AudioProcessor> instance (createPluginFilter());
        instance->setPlayConfigDetails (0, 2, 44100.0, 512);
        instance->prepareToPlay (44100.0, 512);
        dropFromCache (s.file);

        const auto start = Clock::now();
        instance->setStateInformation (s.state.getData(), (int) s.state.getSize());
        state.SetIterationTime (millisecondsSince (start) / 1000.0);

        juce::AudioBuffer<float> buffer (2, 512);
        for (int block = 0;; ++block)
        {
            juce::MidiBuffer midi;
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, (block * 17) % 128), 0);
            buffer.clear();
            instance->processBlock (buffer, midi);
            if (buffer.getMagnitude (0, 512) > 0.0f || block > 100000)
                break;
        }
        firstSound += millisecondsSince (start);
    }

    state.counters["first_sound_ms"] = benchmark::Counter (firstSound, benchmark::Counter::kAvgIterations);
}
BENCHMARK (RestoreStateNamingOneHourSample)->UseManualTime()->Iterations (5)->Unit (benchmark::kMillisecond);

void DigestOneHourSampleCold (benchmark::State& state)
{
    auto& s = session();
    for (auto _ : state)
    {
        state.PauseTiming();
        dropFromCache (s.file);
        state.ResumeTiming();
        benchmark::DoNotOptimize (vesk::md5OfRegularFile (s.file));
    }
}
BENCHMARK (DigestOneHourSampleCold)->Iterations (2)->Unit (benchmark::kMillisecond);
} // namespace
