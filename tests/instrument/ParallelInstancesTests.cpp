// Many instances of the instrument built, restored, read and destroyed on many threads at once, as
// a host that opens a session on worker threads does, while the message thread runs an editor:
// what the instances share (the sample registry, the missing-file list, the look, the format
// list, the text table, the name pool, JUCE's desktop) must stay sound. Run under the sanitizers,
// these show a race or a corrupted list as a report; without them, as a wrong sample or a crash.
#include <gtest/gtest.h>

#include "instrument/AudioFixtures.h"
#include "frame/VeskStudioFrame.h"
#include "frame/views/VeskFrameGUI.h"
#include "instrument/Quelix.h"
#include "instrument/files/ResourceManager.h"
#include "instrument/files/WisedFileList.h"
#include "tests/support/MessagePump.h"

#include <atomic>
#include <thread>
#include <utility>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace vesk
{
using namespace vesk::testing;

namespace
{
constexpr int numThreads = 8;
constexpr int instancesPerThread = 4;
constexpr int numInstances = numThreads * instancesPerThread;

Quelix* productOf (juce::AudioProcessor& processor)
{
    auto* frame = dynamic_cast<VeskStudioFrame*> (&processor);
    return frame != nullptr ? dynamic_cast<Quelix*> (frame->getProduct()) : nullptr;
}

// The state of an instrument playing the given sample, with every mention of it (in the state's
// preset and among the product's members) naming path instead, without a digest.
juce::MemoryBlock stateNaming (const juce::MemoryBlock& state, const juce::String& path)
{
    auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    std::vector<juce::XmlElement*> pending { xml.get() };
    while (! pending.empty())
    {
        auto* e = pending.back();
        pending.pop_back();
        if (e->hasTagName ("audiodataclient"))
        {
            e->setAttribute ("path", path);
            e->removeAttribute ("md5");
        }
        for (auto* child : e->getChildIterator())
            pending.push_back (child);
    }
    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary (*xml, result);
    return result;
}

// Runs work (with the thread's number) on numThreads threads at once while this thread, the
// message thread, delivers messages and paints the editor over and over.
void onThreadsWhileTheEditorRuns (juce::Component& editor, const std::function<void (int)>& work)
{
    std::atomic<int> running { numThreads };
    std::vector<std::thread> threads;
    for (int t = 0; t < numThreads; ++t)
        threads.emplace_back ([&, t] {
            work (t);
            --running;
        });

    while (running > 0)
    {
        test::pumpPending();
        editor.createComponentSnapshot (editor.getLocalBounds());
        juce::Thread::sleep (1);
    }
    for (auto& thread : threads)
        thread.join();
    test::pumpPending();
}

enum class SampleKind
{
    distinctPresent,
    distinctMissing,
    oneShared
};

struct ParallelCase
{
    const char* name;
    SampleKind kind;
};

void PrintTo (const ParallelCase& c, std::ostream* os) { *os << c.name; }

struct ParallelInstances : ::testing::TestWithParam<ParallelCase>
{
};

TEST_P (ParallelInstances, AreBuiltRestoredReadAndDestroyedOnManyThreadsWhileAnEditorRuns)
{
    TempFolder temp;
    const auto kind = GetParam().kind;

    // The sample each instance's state names.
    juce::StringArray paths;
    for (int i = 0; i < numInstances; ++i)
    {
        const auto file = temp.file (kind == SampleKind::oneShared ? juce::String ("shared.wav") : "sample" + juce::String (i) + ".wav");
        if (kind != SampleKind::distinctMissing && ! file.existsAsFile())
        {
            ASSERT_TRUE (writeAudioFile (file, makeSignal (2, 4410 + i), 44100.0, 16));
        }
        paths.add (file.getFullPathName());
    }

    std::unique_ptr<juce::AudioProcessor> shown (createPluginFilter());
    ASSERT_NE (productOf (*shown), nullptr);
    VeskFrameGUI::setOpenGLEnabled (false);
    std::unique_ptr<juce::AudioProcessorEditor> editor (shown->createEditor());
    test::pumpPending();

    juce::MemoryBlock blank;
    shown->getStateInformation (blank);
    std::vector<juce::MemoryBlock> states;
    for (auto& path : paths)
        states.push_back (stateNaming (blank, path));

    // Built, restored twice (the state read between) and read again, each on its own thread.
    std::vector<std::unique_ptr<juce::AudioProcessor>> instances ((size_t) numInstances);
    std::vector<juce::MemoryBlock> readBack ((size_t) numInstances);
    onThreadsWhileTheEditorRuns (*editor, [&] (int t) {
        for (int k = 0; k < instancesPerThread; ++k)
        {
            const auto i = (size_t) (t * instancesPerThread + k);
            instances[i].reset (createPluginFilter());
            auto& p = *instances[i];
            p.setStateInformation (states[i].getData(), (int) states[i].getSize());
            p.getStateInformation (readBack[i]);
            p.setStateInformation (readBack[i].getData(), (int) readBack[i].getSize());
            p.getStateInformation (readBack[i]);
        }
    });

    // Each instance plays, or waits for, the sample its state names.
    int waiting = 0;
    for (size_t i = 0; i < instances.size(); ++i)
    {
        auto* product = productOf (*instances[i]);
        ASSERT_NE (product, nullptr);
        auto& part = product->getModule().getScratcher().getPart();
        EXPECT_EQ (part.getPath().getFullPathName(), paths[(int) i]) << i;
        EXPECT_EQ (part.getPart() != nullptr, kind != SampleKind::distinctMissing) << i;
        auto xml = juce::AudioProcessor::getXmlFromBinary (readBack[i].getData(), (int) readBack[i].getSize());
        ASSERT_NE (xml, nullptr) << i;
        EXPECT_TRUE (xml->toString().contains (juce::File (paths[(int) i]).getFileName())) << i;
    }
    if (auto* list = WisedFileList::getInstanceWithoutCreating())
        waiting = list->getNumRequests();
    EXPECT_EQ (waiting, kind == SampleKind::distinctMissing ? numInstances : 0);

    // The registry holds one sample for each file named, shared by the instances naming it.
    auto* resources = ResourceManager::getInstanceWithoutCreating();
    ASSERT_NE (resources, nullptr);
    const int files = kind == SampleKind::distinctPresent ? numInstances : kind == SampleKind::oneShared ? 1 : 0;
    EXPECT_EQ (resources->getNumResources(), files);

    onThreadsWhileTheEditorRuns (*editor, [&] (int t) {
        for (int k = 0; k < instancesPerThread; ++k)
            instances[(size_t) (t * instancesPerThread + k)].reset();
    });

    // Nothing is left waiting for a file, nor held, for instances that are gone.
    if (auto* list = WisedFileList::getInstanceWithoutCreating())
    {
        EXPECT_EQ (list->getNumRequests(), 0);
    }
    editor.reset();
    shown.reset();
    EXPECT_EQ (ResourceManager::getInstanceWithoutCreating(), nullptr);
}

// A host may build an instance on a thread of its own while the message thread runs (JUCE's VST3
// wrapper on Linux runs one inside the plug-in): no message may reach the instance, nor any of
// its parts, before it is built whole. Under the thread checker a message delivered meanwhile is a
// race with the constructor.
TEST (InstanceBuiltOffTheMessageThread, GetsNoMessageBeforeItIsWhole)
{
    for (int round = 0; round < 4; ++round)
    {
        std::unique_ptr<juce::AudioProcessor> instance;
        std::atomic<bool> built { false };
        std::thread builder ([&] {
            instance.reset (createPluginFilter());
            built = true;
        });
        while (! built)
            juce::dispatchNextMessageOnSystemQueue (true);
        builder.join();
        test::pumpPending();

        ASSERT_NE (productOf (*instance), nullptr);
        instance.reset();
        test::pumpPending();
    }
}

// A host writes and restores an instance's state on a thread of its own whatever the message
// thread does meanwhile: here it is calling the desktop's focus listeners, which it does under
// their lock, while every instance's command manager and key mappings are among them. Writing the
// key mappings into the state built and destroyed a second set of them, which added itself to
// that list and took itself off again, so the host's thread waited for the message thread.
TEST (InstanceStateOnAHostThread, IsWrittenAndRestoredWhileTheMessageThreadCallsTheFocusListeners)
{
    std::unique_ptr<juce::AudioProcessor> instance (createPluginFilter());
    ASSERT_NE (productOf (*instance), nullptr);
    juce::MemoryBlock state;
    instance->getStateInformation (state);

    // The first focus callback writes and restores the state on another thread and waits for it
    // there, for a bounded time.
    struct WaitingListener final : juce::FocusChangeListener
    {
        std::function<void()> work;
        std::thread host;
        juce::WaitableEvent done;
        bool called = false, doneMeanwhile = false;

        void globalFocusChanged (juce::Component*) override
        {
            if (std::exchange (called, true))
                return;
            host = std::thread ([this] {
                work();
                done.signal();
            });
            doneMeanwhile = done.wait (10000);
        }
    } listener;
    listener.work = [&] {
        juce::MemoryBlock written;
        instance->getStateInformation (written);
        instance->setStateInformation (state.getData(), (int) state.getSize());
    };

    auto& desktop = juce::Desktop::getInstance();
    desktop.addFocusChangeListener (&listener);
    {
        // A window that goes away has the desktop call its focus listeners.
        juce::Component window;
        window.setBounds (0, 0, 20, 20);
        window.addToDesktop (0);
    }
    EXPECT_TRUE (test::pumpUntil ([&] { return listener.called; }));
    desktop.removeFocusChangeListener (&listener);
    if (listener.host.joinable())
        listener.host.join();
    EXPECT_TRUE (listener.doneMeanwhile);
}

INSTANTIATE_TEST_SUITE_P (Samples, ParallelInstances,
                          ::testing::Values (ParallelCase { "DistinctPresentSamples", SampleKind::distinctPresent },
                                             ParallelCase { "DistinctMissingSamples", SampleKind::distinctMissing },
                                             ParallelCase { "OneSharedSample", SampleKind::oneShared }),
                          [] (const auto& info) { return std::string (info.param.name); });
} // namespace
} // namespace vesk
