// The VST2 plug-in's state as a host reads it: asked for its state (effGetChunk), the plug-in
// hands over a pointer into memory of its own, which the host copies afterwards. A host may
// hand a state back (effSetChunk) on another thread meanwhile, and may take its time: the block
// handed out stays as it was until the host asks for the state again.
#include "HostWindow.h"
#include "HostedPlugin.h"

#include "tests/support/MessagePump.h"
#include "tests/support/WantSkips.h"
#include "tests/support/WindowSystem.h"

#include <pluginterfaces/vst2.x/aeffectx.h>

#include <atomic>
#include <functional>
#include <thread>

namespace
{
struct Vst2Effect : juce::ExtensionsVisitor
{
    explicit Vst2Effect (juce::AudioPluginInstance& instance) { instance.getExtensions (*this); }
    void visitVSTClient (const VSTClient& client) override { effect = client.getAEffectPtr(); }
    AEffect* effect = nullptr;
};

// What the plug-in hands out for its state, where it lies in the plug-in's memory.
struct Chunk
{
    const char* data = nullptr;
    size_t size = 0;

    juce::MemoryBlock copy() const { return { data, size }; }
};

Chunk getChunk (AEffect* effect)
{
    void* data = nullptr;
    const auto size = effect->dispatcher (effect, effGetChunk, 0, 0, &data, 0.0f);
    return { static_cast<const char*> (data), (size_t) juce::jmax ((t_fstPtrInt) 0, size) };
}

void setChunk (AEffect* effect, const void* data, size_t size)
{
    effect->dispatcher (effect, effSetChunk, 0, (t_fstPtrInt) size, const_cast<void*> (data), 0.0f);
}

bool isInstrumentState (const juce::MemoryBlock& block)
{
    auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    return xml != nullptr && xml->hasTagName ("Quelix");
}

class Vst2Chunk : public testing::Test
{
protected:
    void SetUp() override
    {
        for (auto& format : hostedFormats())
            if (juce::String (format.name) == "VST2")
                host = std::make_unique<HostedPlugin> (format);
        ASSERT_TRUE (host != nullptr && host->found());
        instance = host->createInstance();
        ASSERT_NE (instance, nullptr) << host->lastError;
        effect = Vst2Effect (*instance).effect;
        ASSERT_NE (effect, nullptr);

        // Two states to restore in turn, which differ in the editor's size.
        states[0] = getChunk (effect).copy();
        ASSERT_TRUE (isInstrumentState (states[0]));
        auto xml = juce::AudioProcessor::getXmlFromBinary (states[0].getData(), (int) states[0].getSize());
        xml->setAttribute ("guiw", 640);
        juce::AudioProcessor::copyXmlToBinary (*xml, states[1]);

        // What the plug-in hands out with each of them restored.
        for (int which : { 0, 1 })
        {
            restore (which);
            stateOut[which] = getChunk (effect).copy();
        }
        ASSERT_NE (stateOut[0], stateOut[1]);
    }

    void restore (int which) { setChunk (effect, states[which].getData(), states[which].getSize()); }

    std::unique_ptr<HostedPlugin> host;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    AEffect* effect = nullptr;
    juce::MemoryBlock states[2], stateOut[2];
};
} // namespace

// The host copies the block only after a restore on another thread has ended, or hands the block
// itself back to the plug-in: either way it reads the state it was handed.
TEST_F (Vst2Chunk, StaysAsHandedOutThroughARestoreOnAnotherThread)
{
    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE (round);
        const auto chunk = getChunk (effect);
        const auto handedOut = chunk.copy();
        ASSERT_TRUE (isInstrumentState (handedOut));

        std::thread restorer ([&] { restore (round % 2); });
        restorer.join();
        ASSERT_EQ (chunk.copy(), handedOut);

        setChunk (effect, chunk.data, chunk.size);
        ASSERT_EQ (chunk.copy(), handedOut);
    }
}

namespace
{
// Restores one state after another on a thread of its own, counting them, until it goes.
struct Restorer
{
    explicit Restorer (std::function<void (int)> restoreState)
        : thread ([this, restoreState] {
              for (int i = 0; ! done; ++i)
              {
                  restoreState (i % 2);
                  ++restores;
              }
          })
    {
    }

    ~Restorer()
    {
        done = true;
        thread.join();
    }

    // Waits until a whole restore has begun and ended after the call (the count goes up as one
    // ends, so two more are needed); false if none does within a limit.
    bool untilOneHasRun()
    {
        const auto from = restores.load();
        const auto end = juce::Time::getMillisecondCounter() + 20000;
        while (restores.load() < from + 2 && juce::Time::getMillisecondCounter() < end)
            std::this_thread::yield();
        return restores.load() >= from + 2;
    }

    std::atomic<bool> done { false };
    std::atomic<int> restores { 0 };
    std::thread thread;
};
} // namespace

// A slow host copies each block handed out in four pieces, while another thread restores one
// state after another; before each piece a whole restore begins and ends. Every copy is the
// state handed out, whole.
TEST_F (Vst2Chunk, CopiesWholeStatesWhileAnotherThreadRestoresOverAndOver)
{
    Restorer restorer ([this] (int which) { restore (which); });

    for (int read = 0; read < 20; ++read)
    {
        SCOPED_TRACE (read);
        const auto chunk = getChunk (effect);
        juce::MemoryBlock copy (chunk.size);
        const auto piece = (chunk.size + 3) / 4;
        for (size_t at = 0; at < chunk.size; at += piece)
        {
            ASSERT_TRUE (restorer.untilOneHasRun()) << "the restores stopped";
            std::memcpy (static_cast<char*> (copy.getData()) + at, chunk.data + at, juce::jmin (piece, chunk.size - at));
        }
        EXPECT_TRUE (copy == stateOut[0] || copy == stateOut[1]);
    }
}

// Once the plug-in has shown its editor, a timer runs in it that freed the block handed out two
// seconds later. A host that takes longer than that to copy it still reads the state.
TEST_F (Vst2Chunk, StaysAsHandedOutWhileTheHostTakesItsTime)
{
    if (! vesk::test::hasDisplay())
        QUELIX_SKIP_WITHOUT_DISPLAY() << "the editor needs a display";

    {
        HostWindow window;
        auto editor = window.open (*instance);
        ASSERT_NE (editor, nullptr);
        window.close (editor);
    }

    const auto chunk = getChunk (effect);
    const auto handedOut = chunk.copy();
    // Past the two seconds and several of the timer's periods (a quarter of a second).
    const auto until = juce::Time::getMillisecondCounter() + 3500;
    vesk::test::pumpUntil ([&] { return juce::Time::getMillisecondCounter() >= until; }, 10000);
    EXPECT_EQ (chunk.copy(), handedOut);
}
