// Waveform overview of a 10-minute stereo 44.1 kHz WAV against only decoding it, and the MD5
// of the same file. The file is generated on first use in the temporary folder.

#include "bench/TenMinuteSample.h"
#include "framework/gui/AudioFormatManagerEx.h"
#include "instrument/sample/AudioDataOverviewImage.h"
#include "instrument/sample/AudioDataPart.h"
#include "instrument/sample/PeakCacheFile.h"
#include "instrument/sample/PeakScanner.h"
#include "instrument/files/RegularFile.h"

#include <benchmark/benchmark.h>

namespace
{
juce::AudioFormatManager& formats()
{
    static juce::AudioFormatManager manager;
    if (manager.getNumKnownFormats() == 0)
        manager.registerBasicFormats();
    return manager;
}

std::unique_ptr<juce::AudioFormatReader> openReader()
{
    return std::unique_ptr<juce::AudioFormatReader> (formats().createReaderFor (tenMinuteWav()));
}
} // namespace

// Decoding the whole file with JUCE's reader and nothing else: the floor for the overview.
static void BM_DecodeOnly (benchmark::State& state)
{
    for (auto _ : state)
    {
        auto reader = openReader();
        juce::AudioBuffer<float> scratch ((int) reader->numChannels, vesk::PeakScanner::framesPerRead);
        for (juce::int64 start = 0; start < reader->lengthInSamples; start += scratch.getNumSamples())
        {
            const auto n = (int) juce::jmin ((juce::int64) scratch.getNumSamples(), reader->lengthInSamples - start);
            reader->read (scratch.getArrayOfWritePointers(), scratch.getNumChannels(), start, n);
        }
        benchmark::DoNotOptimize (scratch.getReadPointer (0));
    }
}
BENCHMARK (BM_DecodeOnly)->Unit (benchmark::kMillisecond)->UseRealTime();

// What the overview thread does for a file without a cache: scan every block and write the
// peak cache.
static void BM_OverviewWithCacheWrite (benchmark::State& state)
{
    const vesk::PeakCacheFile cache (tenMinuteWav());
    for (auto _ : state)
    {
        auto reader = openReader();
        juce::AudioBuffer<float> peaks ((int) reader->numChannels, (int) vesk::PeakScanner::getNumPeakFrames (reader->lengthInSamples));
        vesk::PeakScanner::Progress progress;
        vesk::PeakScanner::scan (*reader, peaks, progress, [] { return false; });
        cache.write (peaks, reader->sampleRate);
        benchmark::DoNotOptimize (peaks.getReadPointer (0));
    }
    cache.getFile().deleteFile();
}
BENCHMARK (BM_OverviewWithCacheWrite)->Unit (benchmark::kMillisecond)->UseRealTime();

// The same through the program's own objects: a part of the file makes its overview, whose
// thread scans the file and writes the cache (deleted before every round).
static void BM_OverviewImage (benchmark::State& state)
{
    auto* programFormats = vesk::AudioFormatManagerEx::getInstance();
    if (programFormats->getNumKnownFormats() == 0)
        programFormats->registerBasicFormats();

    const auto cacheFile = tenMinuteWav().withFileExtension ("wpk");
    for (auto _ : state)
    {
        state.PauseTiming();
        cacheFile.deleteFile();
        state.ResumeTiming();

        auto part = std::make_unique<vesk::AudioDataPart> (tenMinuteWav());
        part->load();
        auto* overview = part->getOverview();
        overview->waitForScan (-1);
        if (! overview->isComplete() || overview->wasReadFromCache())
            state.SkipWithError ("the overview was not computed");
    }
    cacheFile.deleteFile();
}
BENCHMARK (BM_OverviewImage)->Unit (benchmark::kMillisecond)->UseRealTime();

static void BM_Md5 (benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (vesk::md5OfRegularFile (tenMinuteWav()));
}
BENCHMARK (BM_Md5)->Unit (benchmark::kMillisecond)->UseRealTime();

static void BM_ScanOnly (benchmark::State& state)
{
    for (auto _ : state)
    {
        auto reader = openReader();
        juce::AudioBuffer<float> peaks ((int) reader->numChannels, (int) vesk::PeakScanner::getNumPeakFrames (reader->lengthInSamples));
        vesk::PeakScanner::Progress progress;
        vesk::PeakScanner::scan (*reader, peaks, progress, [] { return false; });
        benchmark::DoNotOptimize (peaks.getReadPointer (0));
    }
}
BENCHMARK (BM_ScanOnly)->Unit (benchmark::kMillisecond)->UseRealTime();
