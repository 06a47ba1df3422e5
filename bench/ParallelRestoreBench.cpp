// 200 instances, each handed the same saved state, restored on 1, 4 and 16 threads at once (as a
// host restores a session on its worker threads): the wall time for all 200. Restores on more
// threads must not take longer than on one.
#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
constexpr int numInstances = 200;

void BM_RestoreInstancesOnThreads (benchmark::State& state)
{
    const auto numThreads = (int) state.range (0);
    std::vector<std::unique_ptr<juce::AudioProcessor>> instances;
    for (int i = 0; i < numInstances; ++i)
        instances.emplace_back (createPluginFilter());

    juce::MemoryBlock block;
    instances.front()->getStateInformation (block);

    for (auto _ : state)
    {
        std::atomic<int> next { 0 };
        std::vector<std::thread> threads;
        for (int t = 0; t < numThreads; ++t)
            threads.emplace_back ([&] {
                for (int i; (i = next++) < numInstances;)
                    instances[(size_t) i]->setStateInformation (block.getData(), (int) block.getSize());
            });
        for (auto& thread : threads)
            thread.join();
    }
    state.counters["state_bytes"] = (double) block.getSize();
}
BENCHMARK (BM_RestoreInstancesOnThreads)->Arg (1)->Arg (4)->Arg (16)->Iterations (3)->UseRealTime()->Unit (benchmark::kMillisecond);
} // namespace
