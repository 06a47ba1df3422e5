// Sample after sample in one instance, as a person auditioning a folder goes: 1,000 different
// short samples loaded in turn into one prepared instance, each load waiting until its waveform
// overview is complete, as the editor would show it. The counters: the process's open files
// before and after the loads, and the growth of its resident set and of its heap over them.
//
// And what a long sample no longer used leaves behind: a 10-minute stereo sample loaded, its
// overview completed, then another sample loaded in its place. The counters: the heap and the
// resident set the process holds then, against before the long sample was loaded. Each figure is
// taken once the workers are done with the sample (its load, its overview, its digest), so that
// an open file or memory added means one kept, not one a worker still holds or has just let go.
//
// Every file written (the samples and their peak caches) is in a folder of the benchmark's own,
// removed at its end.
#include "bench/ProcessMemory.h"
#include "frame/VeskStudioFrame.h"
#include "instrument/Quelix.h"
#include "instrument/sample/AudioDataOverviewImage.h"
#include "instrument/sample/AudioDataPart.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
using namespace bench;

// A folder of the benchmark's own, removed with all it holds.
struct BenchFolder
{
    BenchFolder() { folder.createDirectory(); }
    ~BenchFolder() { folder.deleteRecursively(); }

    const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getChildFile ("quelix-bench-turnover-" + juce::Uuid().toString());
};

bool writeSample (const juce::File& file, int frames, int variant)
{
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (new juce::FileOutputStream (file), 44100.0, 2, 16, {}, 0));
    if (writer == nullptr)
        return false;

    constexpr int block = 44100;
    juce::AudioBuffer<float> audio (2, block);
    for (int done = 0; done < frames; done += block)
    {
        const int n = juce::jmin (block, frames - done);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                audio.setSample (c, i, 0.5f * std::sin ((float) (done + i) * 0.01f * (float) (c + 1 + variant % 7)));
        if (! writer->writeFromAudioSampleBuffer (audio, 0, n))
            return false;
    }
    return true;
}

int openFiles()
{
    return juce::File ("/proc/self/fd").getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles);
}

vesk::AudioPart& samplePartOf (juce::AudioProcessor& instance)
{
    auto* frame = dynamic_cast<vesk::VeskStudioFrame*> (&instance);
    return dynamic_cast<vesk::Quelix*> (frame->getProduct())->getModule().getScratcher().getPart();
}

std::unique_ptr<juce::AudioProcessor> makeInstance()
{
    std::unique_ptr<juce::AudioProcessor> instance (createPluginFilter());
    instance->setPlayConfigDetails (0, 2, 44100.0, 512);
    instance->prepareToPlay (44100.0, 512);
    return instance;
}

void pumpMessages()
{
    while (juce::dispatchNextMessageOnSystemQueue (true)) {}
}

// Loads the file into the instance's engine as the editor does, and waits (at most a minute)
// for its overview. Answers whether the sample was taken and its overview completed.
bool loadAndWait (juce::AudioProcessor& instance, const juce::File& file)
{
    auto* frame = dynamic_cast<vesk::VeskStudioFrame*> (&instance);
    dynamic_cast<vesk::Quelix*> (frame->getProduct())->getModule().getScratcher().loadFile (file);
    pumpMessages();

    auto& part = samplePartOf (instance);
    auto* data = part.getPart();
    if (data == nullptr || data->getPath() != file)
        return false;
    auto* overview = data->getOverview();
    return overview != nullptr && overview->waitForScan (60000) && overview->isComplete();
}

// The threads that take the samples' digests, running now (they end when nothing is left to do).
int digestThreads()
{
    int running = 0;
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
    {
        const auto name = task.getChildFile ("comm").loadFileAsString().trim();
        running += name == "sample digest" || name == "digest queue" ? 1 : 0;
    }
    return running;
}

// Waits (at most a minute) until the workers are done with the instance's sample: its loader has
// read it whole, its digest is taken and the digest's threads have ended, and the message thread
// has let go of what it lets go of. The overview's thread has ended in loadAndWait. Answers whether
// they were done in time.
bool waitForWorkers (juce::AudioProcessor& instance)
{
    auto& part = samplePartOf (instance);
    const auto end = juce::Time::getMillisecondCounter() + 60000;
    for (;;)
    {
        pumpMessages();
        auto* data = part.getPart();
        if ((data == nullptr || ! data->isThreadRunning()) && part.getMd5().isNotEmpty() && digestThreads() == 0)
            return true;
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::Thread::sleep (5);
    }
}

void addMemoryCounter (benchmark::State& state, const char* name, double bytes)
{
    state.counters[name] = benchmark::Counter (bytes, benchmark::Counter::kDefaults, benchmark::Counter::kIs1024);
}

void LoadThousandSamplesInTurn (benchmark::State& state)
{
    constexpr int numSamples = 1000, frames = 4410;
    BenchFolder temp;
    juce::Array<juce::File> files;
    for (int i = 0; i < numSamples; ++i)
    {
        files.add (temp.folder.getChildFile ("sample" + juce::String (i) + ".wav"));
        if (! writeSample (files.getLast(), frames, i))
        {
            state.SkipWithError ("a sample could not be written");
            return;
        }
    }

    for (auto _ : state)
    {
        auto instance = makeInstance();
        pumpMessages();
        malloc_trim (0);
        const int filesBefore = openFiles();
        const double residentBefore = residentBytes(), heapBefore = heapBytes();

        int taken = 0;
        for (const auto& file : files)
            taken += loadAndWait (*instance, file) ? 1 : 0;
        pumpMessages();

        malloc_trim (0);
        state.counters["open_files_before"] = filesBefore;
        state.counters["open_files_after"] = openFiles();
        state.counters["samples_taken"] = taken;
        addMemoryCounter (state, "resident_growth", residentBytes() - residentBefore);
        addMemoryCounter (state, "heap_growth", heapBytes() - heapBefore);
    }
}
BENCHMARK (LoadThousandSamplesInTurn)->Iterations (1)->Unit (benchmark::kMillisecond);

void TenMinuteSampleNoLongerUsed (benchmark::State& state)
{
    BenchFolder temp;
    const auto longFile = temp.folder.getChildFile ("ten-minutes.wav");
    const auto shortFile = temp.folder.getChildFile ("short.wav");
    if (! writeSample (longFile, 44100 * 600, 0) || ! writeSample (shortFile, 44100, 1))
    {
        state.SkipWithError ("the samples could not be written");
        return;
    }

    for (auto _ : state)
    {
        auto instance = makeInstance();
        // The short sample first, so that what the engine holds for any sample is counted before.
        if (! loadAndWait (*instance, shortFile) || ! waitForWorkers (*instance))
            state.SkipWithError ("the short sample was not loaded");
        malloc_trim (0);
        const int filesBefore = openFiles();
        const double residentBefore = residentBytes(), heapBefore = heapBytes();

        if (! loadAndWait (*instance, longFile) || ! waitForWorkers (*instance))
            state.SkipWithError ("the long sample was not loaded");
        malloc_trim (0);
        addMemoryCounter (state, "heap_while_used", heapBytes() - heapBefore);

        if (! loadAndWait (*instance, shortFile) || ! waitForWorkers (*instance))
            state.SkipWithError ("the short sample was not loaded again");
        malloc_trim (0);
        addMemoryCounter (state, "heap_after", heapBytes() - heapBefore);
        addMemoryCounter (state, "resident_after", residentBytes() - residentBefore);
        state.counters["open_files_added"] = openFiles() - filesBefore;
    }
}
BENCHMARK (TenMinuteSampleNoLongerUsed)->Iterations (1)->Unit (benchmark::kMillisecond);
} // namespace
