// Many instances of the built plug-in restored on many threads at once, as a host that opens a
// session's instances in parallel, and takes no lock around a restore, does: every instance shares
// the plug-in's registry of samples and its list of missing files. Each state names a sample of
// its own that is there, one of its own that is missing, or one sample they all share. Before its
// own state, each instance is restored in turns with a sample that is new in each turn, all
// threads starting each turn at one moment: the registry looks for that sample, makes it and
// enters it, and moves every instance over to it, under all the threads at once. Under
// AddressSanitizer a list corrupted by two restores shows as a report; without it, as a crash, an
// instance holding the wrong sample, or one file made into several samples.
#include "FormatObjects.h"
#include "HostedPlugin.h"
#include "HostedState.h"
#include "InstrumentSignals.h"

#include "tests/support/MessagePump.h"

#include <atomic>
#include <map>
#include <thread>

#include <unistd.h>

namespace
{
using namespace instrument_signals;

constexpr int numThreads = 16;
constexpr int numInstances = 48;
// Restores of each instance before its own state, each turn with a sample that no instance had
// before.
constexpr int turnsBefore = 60;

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

// Restores an instance on the calling thread the way a host that takes no lock around a restore
// does: VST2 through the effect's effSetChunk, VST3 through the component's setState. (JUCE's own
// VST3 host holds the message-manager lock around setState, so through it the instances would be
// restored one at a time.)
class LocklessRestore
{
public:
    explicit LocklessRestore (juce::AudioPluginInstance& instance) : objects (instance) {}

    bool isPossible() const { return objects.effect != nullptr || objects.component != nullptr; }

    // block: what the format hands the plug-in (hosted_state::formatBlock).
    void operator() (const juce::MemoryBlock& block) const
    {
        auto* data = const_cast<void*> (block.getData());
        if (auto* effect = objects.effect)
        {
            effect->dispatcher (effect, effSetChunk, 0, (t_fstPtrInt) block.getSize(), data, 0.0f);
        }
        else if (auto* component = objects.component)
        {
            Steinberg::MemoryStream stream (data, (Steinberg::TSize) block.getSize());
            component->setState (&stream);
        }
    }

private:
    FormatObjects objects;
};

// The most times the process holds one file of the folder open.
int mostOpeningsOfAFileIn (const juce::File& folder)
{
    std::map<juce::String, int> openings;
    for (const auto& fd : juce::File ("/proc/self/fd").findChildFiles (juce::File::findFiles, false))
    {
        char target[4096];
        const auto length = ::readlink (fd.getFullPathName().toRawUTF8(), target, sizeof (target));
        if (length > 0 && (size_t) length < sizeof (target))
            if (const juce::File file (juce::String::fromUTF8 (target, (int) length)); file.isAChildOf (folder))
                ++openings[file.getFullPathName()];
    }
    int most = 0;
    for (const auto& [file, count] : openings)
        most = std::max (most, count);
    return most;
}

// Runs work (with each thread's number and the turn) on numThreads threads, for each turn below
// turns: the threads start each turn at one moment, once all have ended the one before. This
// thread delivers the host's messages meanwhile.
void onThreadsInTurns (int turns, const std::function<void (int, int)>& work)
{
    std::atomic<int> arrived { 0 }, running { numThreads };
    std::vector<std::thread> threads;
    for (int t = 0; t < numThreads; ++t)
        threads.emplace_back ([&, t] {
            for (int turn = 0; turn < turns; ++turn)
            {
                ++arrived;
                while (arrived < (turn + 1) * numThreads)
                    std::this_thread::yield();
                work (t, turn);
            }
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
    std::vector<LocklessRestore> restorers;
    for (int i = 0; i < numInstances; ++i)
    {
        instances.push_back (host.createInstance (44100.0, 512));
        ASSERT_NE (instances.back(), nullptr) << host.lastError;
        restorers.emplace_back (*instances.back());
        ASSERT_TRUE (restorers.back().isPossible());
    }

    juce::MemoryBlock fresh;
    instances.front()->getStateInformation (fresh);
    // Exactly representable, so that the state's text reads back as the same numbers.
    const double startPosition = 0.375, timeSeconds = 0.25, speed = 0.9921875;
    const auto stateNaming = [&] (const juce::File& file, const juce::String& md5) {
        auto xml = hosted_state::instrumentState (fresh);
        hosted_state::setEngine (*xml, { file, md5, startPosition, timeSeconds, speed });
        return hosted_state::formatBlock (hosted_state::withInstrumentState (fresh, *xml));
    };
    ASSERT_NE (hosted_state::instrumentState (fresh), nullptr);

    std::vector<juce::MemoryBlock> states;
    std::vector<Sample> samples;
    juce::StringArray paths;
    for (int i = 0; i < numInstances; ++i)
    {
        const auto file = folder.getChildFile (kind == Samples::oneShared ? juce::String ("shared.wav") : "sample" + juce::String (i) + ".wav");
        samples.push_back (makeSample (22050 + (kind == Samples::oneShared ? 0 : i), kind == Samples::oneShared ? 0 : i));
        if (kind != Samples::distinctMissing && ! file.existsAsFile())
            writeWav (file, samples.back());
        states.push_back (stateNaming (file, kind == Samples::distinctMissing ? juce::String() : md5Of (file)));
        paths.add (file.getFullPathName());
    }

    // A sample for each turn before the instances' own, which every instance takes in that turn.
    std::vector<juce::MemoryBlock> turns;
    for (int turn = 0; turn < turnsBefore; ++turn)
    {
        const auto file = folder.getChildFile ("turn" + juce::String (turn) + ".wav");
        writeWav (file, makeSample (2205, 100 + turn));
        turns.push_back (stateNaming (file, md5Of (file)));
    }

    // Each thread restores its instances in turn, with each turn's sample and then with their own
    // state, all threads at once.
    onThreadsInTurns (turnsBefore + 1, [&] (int t, int turn) {
        for (int i = t; i < numInstances; i += numThreads)
            restorers[(size_t) i] (turn < turnsBefore ? turns[(size_t) turn] : states[(size_t) i]);
    });

    // Instances naming one file share one sample: the plug-in holds each file open once at most
    // (once its digests of the files, which read them too for a while, are done).
    EXPECT_TRUE (vesk::test::pumpUntil ([&] { return mostOpeningsOfAFileIn (folder) <= 1; }, 60000))
        << mostOpeningsOfAFileIn (folder) << " openings of one sample";

    // Each state, read back through the host, names the instance's own sample.
    for (int i = 0; i < numInstances; ++i)
    {
        juce::MemoryBlock readBack;
        instances[(size_t) i]->getStateInformation (readBack);
        EXPECT_EQ (samplePathIn (readBack), paths[i]) << i;
    }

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

    restorers.clear();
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
