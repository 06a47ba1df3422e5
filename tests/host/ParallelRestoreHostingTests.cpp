// Many instances of the built plug-in restored on many threads at once, as a host that opens a
// session's instances in parallel does: every instance shares the plug-in's registry of samples
// and its list of missing files. Each state names a sample of its own that is there, one of its
// own that is missing, or one sample they all share. Under AddressSanitizer a list corrupted by
// two restores shows as a report; without it, as a crash or an instance holding the wrong sample.
#include "HostedPlugin.h"
#include "HostedState.h"
#include "InstrumentSignals.h"

#include "tests/support/MessagePump.h"

#include <atomic>
#include <thread>

namespace
{
using namespace instrument_signals;

constexpr int numThreads = 16;
constexpr int numInstances = 48;

enum class Samples
{
    distinctPresent,
    distinctMissing,
    oneShared
};

struct ParallelRestoreCase
{
    HostedFormat format;
    Samples samples;
    const char* name;
};

void PrintTo (const ParallelRestoreCase& c, std::ostream* os) { *os << c.format.name << " " << c.name; }

// The sample path a saved state names, from the preset the restore reads.
juce::String samplePathIn (const juce::MemoryBlock& saved)
{
    if (auto state = hosted_state::instrumentState (saved))
        if (auto* engine = hosted_state::engineElements (*state).getFirst())
            if (auto* loop = engine->getChildByName ("audioloop"))
                if (auto* client = loop->getChildByName ("audiodataclient"))
                    return client->getStringAttribute ("path");
    return "no state";
}

// Runs work (with each index below count) on numThreads threads, while this thread delivers the
// host's messages (the VST3 host hands a restore to the message thread).
void onThreads (int count, const std::function<void (int)>& work)
{
    std::atomic<int> next { 0 }, running { numThreads };
    std::vector<std::thread> threads;
    for (int t = 0; t < numThreads; ++t)
        threads.emplace_back ([&] {
            for (int i; (i = next++) < count;)
                work (i);
            --running;
        });
    while (running > 0)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    for (auto& thread : threads)
        thread.join();
}
} // namespace

class ParallelRestore : public testing::TestWithParam<ParallelRestoreCase>
{
};

TEST_P (ParallelRestore, EveryInstanceTakesTheSampleItsStateNames)
{
    HostedPlugin host (GetParam().format);
    ASSERT_TRUE (host.found()) << GetParam().format.path;
    const auto kind = GetParam().samples;

    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("quelix-parallel-" + juce::Uuid().toString());
    ASSERT_TRUE (folder.createDirectory());
    const auto cleanUp = std::shared_ptr<void> (nullptr, [folder] (void*) { folder.deleteRecursively(); });

    std::vector<std::unique_ptr<juce::AudioPluginInstance>> instances;
    for (int i = 0; i < numInstances; ++i)
    {
        instances.push_back (host.createInstance (44100.0, 512));
        ASSERT_NE (instances.back(), nullptr) << host.lastError;
    }

    juce::MemoryBlock fresh;
    instances.front()->getStateInformation (fresh);
    // Exactly representable, so that the state's text reads back as the same numbers.
    const double startPosition = 0.375, timeSeconds = 0.25, speed = 0.9921875;
    std::vector<juce::MemoryBlock> states;
    std::vector<Sample> samples;
    juce::StringArray paths;
    for (int i = 0; i < numInstances; ++i)
    {
        const auto file = folder.getChildFile (kind == Samples::oneShared ? juce::String ("shared.wav") : "sample" + juce::String (i) + ".wav");
        samples.push_back (makeSample (22050 + (kind == Samples::oneShared ? 0 : i), kind == Samples::oneShared ? 0 : i));
        if (kind != Samples::distinctMissing && ! file.existsAsFile())
            writeWav (file, samples.back());
        auto xml = hosted_state::instrumentState (fresh);
        ASSERT_NE (xml, nullptr);
        hosted_state::setEngine (*xml, { file, kind == Samples::distinctMissing ? juce::String() : md5Of (file), startPosition, timeSeconds, speed });
        states.push_back (hosted_state::withInstrumentState (fresh, *xml));
        paths.add (file.getFullPathName());
    }

    // Restored twice over, the state read back between, all on many threads at once.
    std::vector<juce::MemoryBlock> readBack ((size_t) numInstances);
    onThreads (numInstances, [&] (int i) {
        auto& instance = *instances[(size_t) i];
        instance.setStateInformation (states[(size_t) i].getData(), (int) states[(size_t) i].getSize());
        instance.getStateInformation (readBack[(size_t) i]);
        instance.setStateInformation (readBack[(size_t) i].getData(), (int) readBack[(size_t) i].getSize());
        instance.getStateInformation (readBack[(size_t) i]);
    });

    for (int i = 0; i < numInstances; ++i)
        EXPECT_EQ (samplePathIn (readBack[(size_t) i]), paths[i]) << i;

    // A present sample is played: an instance sounds like the reference player of its own sample.
    if (kind != Samples::distinctMissing)
    {
        const int i = numInstances / 2;
        auto& instance = *instances[(size_t) i];
        instance.prepareToPlay (44100.0, 512);
        const auto steps = controllerSweep();
        expectSameOutput (render (instance, steps),
                          renderReference (samples[(size_t) i], { startPosition, timeSeconds, speed, 44100.0 }, steps), 1.0e-4f);
        instance.releaseResources();
    }

    instances.clear();
}

INSTANTIATE_TEST_SUITE_P (
    Formats, ParallelRestore,
    testing::ValuesIn ([] {
        std::vector<ParallelRestoreCase> cases;
        for (auto& format : hostedFormats())
        {
            cases.push_back ({ format, Samples::distinctPresent, "DistinctPresentSamples" });
            cases.push_back ({ format, Samples::distinctMissing, "DistinctMissingSamples" });
            cases.push_back ({ format, Samples::oneShared, "OneSharedSample" });
        }
        return cases;
    }()),
    [] (const testing::TestParamInfo<ParallelRestoreCase>& info) { return std::string (info.param.format.name) + "_" + info.param.name; });
