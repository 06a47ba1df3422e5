// The whole plug-in as a host meets it: the time the factory hook takes to build one instance,
// and the memory each instance holds while ten of them live in one process.
#include "bench/ProcessMemory.h"

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <malloc.h>

#include <memory>
#include <vector>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
using bench::heapBytes;
using bench::residentBytes;

void PluginInstantiation (benchmark::State& state)
{
    for (auto _ : state)
    {
        std::unique_ptr<juce::AudioProcessor> instance (createPluginFilter());
        benchmark::DoNotOptimize (instance.get());

        state.PauseTiming();
        instance.reset();
        state.ResumeTiming();
    }
}
BENCHMARK (PluginInstantiation)->Unit (benchmark::kMicrosecond);

// Ten instances, each prepared for 44.1 kHz and 512-frame blocks as a host would, alive at once.
// Freed memory is handed back to the system before each count, so a run measures pages the
// instances really touch rather than pages an earlier run left behind.
void PluginMemoryTenInstances (benchmark::State& state)
{
    constexpr int count = 10;
    for (auto _ : state)
    {
        malloc_trim (0);
        const double residentBefore = residentBytes(), heapBefore = heapBytes();

        std::vector<std::unique_ptr<juce::AudioProcessor>> instances;
        for (int i = 0; i < count; ++i)
        {
            instances.emplace_back (createPluginFilter());
            instances.back()->setPlayConfigDetails (0, 2, 44100.0, 512);
            instances.back()->prepareToPlay (44100.0, 512);
        }

        state.counters["resident_per_instance"] = benchmark::Counter ((residentBytes() - residentBefore) / count,
                                                                      benchmark::Counter::kDefaults,
                                                                      benchmark::Counter::kIs1024);
        state.counters["heap_per_instance"] = benchmark::Counter ((heapBytes() - heapBefore) / count,
                                                                  benchmark::Counter::kDefaults,
                                                                  benchmark::Counter::kIs1024);
        instances.clear();
    }
}
BENCHMARK (PluginMemoryTenInstances)->Iterations (1)->Unit (benchmark::kMillisecond);
} // namespace
