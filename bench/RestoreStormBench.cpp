// Host threads restoring states faster than a person could, as a host does when instances switch
// samples: 200 restores a second, from four threads, into eight prepared instances, each state
// naming another of sixteen samples of 30 seconds, while the message thread runs its loop. The counters:
// the longest wait of a message posted to the message thread (every 5 ms, as a GUI's events come)
// before it ran ("stall_ms"), the longest single message ("longest_message_ms"), and the restores
// made. The argument is the storm's length in seconds (20 for the figure; 2 for routine runs:
// --benchmark_filter=RestoreStorm/2).
#include "frame/VeskStudioFrame.h"
#include "instrument/Quelix.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
using Clock = std::chrono::steady_clock;

double millisecondsSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

bool writeSample (const juce::File& file, int variant)
{
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (new juce::FileOutputStream (file), 44100.0, 2, 16, {}, 0));
    if (writer == nullptr)
        return false;
    juce::AudioBuffer<float> audio (2, 44100);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (c, i, 0.5f * std::sin ((float) i * 0.01f * (float) (c + 1 + variant)));
    for (int second = 0; second < 30; ++second)
        if (! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
            return false;
    return true;
}

void BM_RestoreStorm (benchmark::State& state)
{
    constexpr int numSamples = 16, numInstances = 8, numThreads = 4, restoresPerSecond = 200;
    const auto seconds = (double) state.range (0);
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("quelix-bench-storm-" + juce::Uuid().toString());
    folder.createDirectory();

    std::vector<std::unique_ptr<juce::AudioProcessor>> instances;
    for (int i = 0; i < numInstances; ++i)
    {
        instances.emplace_back (createPluginFilter());
        instances.back()->setPlayConfigDetails (0, 2, 44100.0, 512);
        instances.back()->prepareToPlay (44100.0, 512);
    }

    // One state per sample, as an instance playing it saves it.
    std::vector<juce::MemoryBlock> states;
    for (int s = 0; s < numSamples; ++s)
    {
        const auto file = folder.getChildFile ("sample" + juce::String (s) + ".wav");
        if (! writeSample (file, s))
        {
            state.SkipWithError ("a sample could not be written");
            folder.deleteRecursively();
            return;
        }
        auto* frame = dynamic_cast<vesk::VeskStudioFrame*> (instances.front().get());
        dynamic_cast<vesk::Quelix*> (frame->getProduct())->getModule().getScratcher().loadFile (file);
        states.emplace_back();
        instances.front()->getStateInformation (states.back());
    }
    while (juce::dispatchNextMessageOnSystemQueue (true)) {}

    for (auto _ : state)
    {
        std::atomic<bool> stop { false };
        std::atomic<int> restores { 0 };
        std::vector<std::thread> hosts;
        const auto interval = std::chrono::microseconds (1000000 * numThreads / restoresPerSecond);
        for (int t = 0; t < numThreads; ++t)
            hosts.emplace_back ([&, t] {
                auto next = Clock::now();
                for (int n = 0; ! stop.load(); ++n)
                {
                    auto& instance = *instances[(size_t) (t + numThreads * (n % (numInstances / numThreads)))];
                    const auto& saved = states[(size_t) ((t * 5 + n * 3) % numSamples)];
                    instance.setStateInformation (saved.getData(), (int) saved.getSize());
                    ++restores;
                    next += interval;
                    std::this_thread::sleep_until (next);
                }
            });

        // A message posted every 5 ms, as the GUI's events come: how long each waits to run.
        std::atomic<double> longestWait { 0.0 };
        std::thread poster ([&] {
            while (! stop.load())
            {
                const auto posted = Clock::now();
                juce::MessageManager::callAsync ([posted, &longestWait] {
                    const auto waited = millisecondsSince (posted);
                    if (waited > longestWait.load())
                        longestWait = waited;
                });
                std::this_thread::sleep_for (std::chrono::milliseconds (5));
            }
        });

        const auto start = Clock::now();
        double longestMessage = 0.0;
        while (millisecondsSince (start) < seconds * 1000.0)
        {
            const auto before = Clock::now();
            if (juce::dispatchNextMessageOnSystemQueue (true))
                longestMessage = std::max (longestMessage, millisecondsSince (before));
            else
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        stop = true;
        for (auto& host : hosts)
            host.join();
        poster.join();
        while (juce::dispatchNextMessageOnSystemQueue (true)) {}

        state.counters["stall_ms"] = longestWait.load();
        state.counters["longest_message_ms"] = longestMessage;
        state.counters["restores"] = restores.load();
    }

    instances.clear();
    while (juce::dispatchNextMessageOnSystemQueue (true)) {}
    folder.deleteRecursively();
}
BENCHMARK (BM_RestoreStorm)->Arg (20)->Arg (2)->Iterations (1)->UseRealTime()->Unit (benchmark::kMillisecond);
} // namespace
