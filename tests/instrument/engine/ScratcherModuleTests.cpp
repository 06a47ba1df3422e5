#include <gtest/gtest.h>

#include "instrument/AudioFixtures.h"
#include "framework/gui/AudioFormatManagerEx.h"
#include "instrument/engine/ScratcherModule.h"
#include "instrument/sample/SampleFileReader.h"
#include "support/AllocationCounter.h"

#include <atomic>
#include <cmath>
#include <functional>
#include <chrono>
#include <thread>

namespace vesk
{
using namespace vesk::testing;

namespace
{
struct ScratcherModuleTest : ::testing::Test
{
    void SetUp() override
    {
        registerFrameFormats();
        module.prepare (blockSize, 44100.0);
    }

    // Runs one block of n frames with the given MIDI, as the render pass would.
    void render (int n, const juce::MidiBuffer& midi = {})
    {
        auto& out = module.getAudioOutput().getBuffer();
        out.setSize (2, n);
        for (int ch = 0; ch < 2; ++ch)
            out.getRecord (ch)->clearCounters();
        module.getMidiInput().getBuffer() = midi;
        module.processBlock();
    }

    float sample (int channel, int i) { return module.getAudioOutput().getBuffer().getRecord (channel)->data[i]; }

    double target() { return module.getScratcher().getTargetPosition(); }
    double windowLength() { return module.getScratcher().getWindowLength(); }

    static constexpr int blockSize = 512;
    // Goes after the module: the sample's threads (its overview writing its peak cache) are done
    // with what the folder holds once the module has gone.
    TempFolder temp;
    ScratcherModule module;
};

juce::MidiBuffer events (std::initializer_list<std::pair<juce::MidiMessage, int>> list)
{
    juce::MidiBuffer midi;
    for (const auto& [message, at] : list)
        midi.addEvent (message, at);
    return midi;
}
} // namespace

TEST_F (ScratcherModuleTest, ControllerOneSetsTheTargetOnAnyChannelAndNothingElseDoes)
{
    const double W = windowLength();
    struct Case
    {
        juce::MidiMessage message;
        double expected;
    };
    const Case cases[] = {
        { juce::MidiMessage::controllerEvent (1, 1, 64), 64.0 / 127.0 * W + 1.0e-6 },
        { juce::MidiMessage::controllerEvent (16, 1, 127), W + 1.0e-6 },
        { juce::MidiMessage::controllerEvent (1, 2, 10), W + 1.0e-6 },         // controller 2: ignored
        { juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), W + 1.0e-6 }, // notes: ignored
        { juce::MidiMessage::pitchWheel (1, 0), W + 1.0e-6 },
        { juce::MidiMessage::controllerEvent (3, 1, 0), 1.0e-6 },
    };
    for (const auto& c : cases)
    {
        render (blockSize, events ({ { c.message, 10 } }));
        EXPECT_DOUBLE_EQ (target(), c.expected) << c.message.getDescription();
    }

    // Two messages at one sample: both apply in order, the last wins.
    render (blockSize, events ({ { juce::MidiMessage::controllerEvent (1, 1, 20), 5 },
                                 { juce::MidiMessage::controllerEvent (1, 1, 40), 5 } }));
    EXPECT_DOUBLE_EQ (target(), 40.0 / 127.0 * W + 1.0e-6);

    // At or after the block's end a message takes no effect.
    render (blockSize, events ({ { juce::MidiMessage::controllerEvent (1, 1, 90), blockSize } }));
    EXPECT_DOUBLE_EQ (target(), 40.0 / 127.0 * W + 1.0e-6);
}

TEST_F (ScratcherModuleTest, FourteenBitMidiCombinesControllersOneAndThirtyThree)
{
    const double W = windowLength();
    module.getFourteenBitMidi().setValue (nullptr, false, 1.0);

    render (blockSize, events ({ { juce::MidiMessage::controllerEvent (1, 1, 127), 0 } }));
    EXPECT_DOUBLE_EQ (target(), 127.0 * 128.0 / 16383.0 * W + 1.0e-6);

    render (blockSize, events ({ { juce::MidiMessage::controllerEvent (1, 33, 127), 0 } }));
    EXPECT_DOUBLE_EQ (target(), W + 1.0e-6);

    // A new coarse value starts again with a fine part of 0.
    render (blockSize, events ({ { juce::MidiMessage::controllerEvent (1, 1, 64), 0 } }));
    EXPECT_DOUBLE_EQ (target(), 64.0 * 128.0 / 16383.0 * W + 1.0e-6);
}

TEST_F (ScratcherModuleTest, EveryPassMarksBothOutputsWritten)
{
    render (blockSize);
    auto& out = module.getAudioOutput().getBuffer();
    EXPECT_EQ (out.getRecord (0)->writeCounter, 1);
    EXPECT_EQ (out.getRecord (1)->writeCounter, 1);

    render (blockSize, events ({ { juce::MidiMessage::controllerEvent (1, 1, 20), 5 },
                                 { juce::MidiMessage::controllerEvent (1, 1, 40), 5 } }));
    EXPECT_EQ (out.getRecord (0)->writeCounter, 3);

    render (0);
    EXPECT_EQ (out.getRecord (0)->writeCounter, 0);
}

TEST_F (ScratcherModuleTest, ARestingControllerIsSilencedByTheHighPass)
{
    juce::AudioBuffer<float> noise (2, 44100);
    juce::Random random (7);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < noise.getNumSamples(); ++i)
            noise.setSample (ch, i, random.nextFloat() - 0.5f);
    const auto file = temp.file ("noise.wav");
    ASSERT_TRUE (writeAudioFile (file, noise));
    module.getScratcher().loadFile (file);
    module.getScratcher().getStartMarker().setPosition (true, 0.5);
    module.getScratcher().getStartMarker().dispatchPendingMessages();

    // Moving the controller makes sound; resting, the output decays to nothing.
    float loudest = 0.0f;
    for (int block = 0; block < 20; ++block)
    {
        render (blockSize, events ({ { juce::MidiMessage::controllerEvent (1, 1, (block * 13) % 128), 0 } }));
        for (int i = 0; i < blockSize; ++i)
            loudest = std::max (loudest, std::abs (sample (0, i)));
    }
    EXPECT_GT (loudest, 0.01f);

    for (int block = 0; block < 400; ++block)
        render (blockSize);
    for (int i = 0; i < blockSize; ++i)
        EXPECT_LT (std::abs (sample (0, i)), 1.0e-4f) << i;
}

TEST_F (ScratcherModuleTest, TheOutputDoesNotDependOnHowTheHostSplitsBlocks)
{
    const auto file = temp.file ("split.wav");
    ASSERT_TRUE (writeAudioFile (file, makeSignal (2, 44100)));

    // The same sample and controller move, played as three prepared-size blocks here and as one
    // block three times that long on a second module.
    ScratcherModule whole;
    whole.prepare (blockSize, 44100.0);
    for (auto* m : { &module, &whole })
    {
        m->getScratcher().loadFile (file);
        m->getScratcher().getStartMarker().setPosition (true, 0.5);
        m->getScratcher().getStartMarker().dispatchPendingMessages();
    }
    const auto move = events ({ { juce::MidiMessage::controllerEvent (1, 1, 100), 3 } });

    std::vector<float> pieces;
    for (int block = 0; block < 3; ++block)
    {
        render (blockSize, block == 0 ? move : juce::MidiBuffer());
        for (int i = 0; i < blockSize; ++i)
            pieces.push_back (sample (1, i));
    }

    auto& out = whole.getAudioOutput().getBuffer();
    out.setSize (2, 3 * blockSize);
    whole.getMidiInput().getBuffer() = move;
    whole.processBlock();
    float loudest = 0.0f;
    for (int i = 0; i < 3 * blockSize; ++i)
    {
        ASSERT_EQ (out.getRecord (1)->data[i], pieces[(size_t) i]) << i;
        loudest = std::max (loudest, std::abs (pieces[(size_t) i]));
    }
    EXPECT_GT (loudest, 0.01f);

    // Before any prepare a block renders silence.
    ScratcherModule unprepared;
    auto& silent = unprepared.getAudioOutput().getBuffer();
    silent.setSize (2, blockSize);
    unprepared.processBlock();
    for (int i = 0; i < blockSize; ++i)
        ASSERT_EQ (silent.getRecord (0)->data[i], 0.0f) << i;
}

TEST_F (ScratcherModuleTest, SamplesTooLargeForTheOutputLeaveItFiniteAndBounded)
{
    // Finite samples near the float limit would overflow once interpolated and filtered. They are
    // clipped when read, so the output peaks at a small multiple of the bound: the interpolation
    // overshoots by at most a quarter, the filters ring by less than their impulse responses sum to.
    auto audio = makeSignal (2, 44100);
    for (int i = 0; i < audio.getNumSamples(); i += 3)
        for (int c = 0; c < 2; ++c)
            audio.setSample (c, i, (i & 4) != 0 ? 3.0e38f : -3.0e38f);
    const auto file = temp.file ("huge.wav");
    ASSERT_TRUE (writeRawWav (file, audio, true));
    module.getScratcher().loadFile (file);
    module.getScratcher().getStartMarker().setPosition (true, 0.5);
    module.getScratcher().getStartMarker().dispatchPendingMessages();

    float peak = 0.0f;
    for (int block = 0; block < 40; ++block)
    {
        render (blockSize, events ({ { juce::MidiMessage::controllerEvent (1, 1, (block * 29) % 128), 7 } }));
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
            {
                ASSERT_TRUE (std::isfinite (sample (ch, i))) << "block " << block << " channel " << ch << " frame " << i;
                peak = std::max (peak, std::abs (sample (ch, i)));
            }
    }
    EXPECT_GT (peak, SampleFileReader::maxSampleMagnitude / 2);
    EXPECT_LE (peak, 8 * SampleFileReader::maxSampleMagnitude);
    RecordProperty ("peak", std::to_string (peak));
}

TEST_F (ScratcherModuleTest, PrepareAndResetForgetTheFiltersMemory)
{
    const auto file = temp.file ("loud.wav");
    ASSERT_TRUE (writeAudioFile (file, makeSignal (2, 44100)));

    const std::pair<const char*, std::function<void (ScratcherModule&)>> forgetting[] = {
        { "nothing", [] (ScratcherModule&) {} },
        { "reset", [] (ScratcherModule& m) { m.reset(); } },
        { "prepare", [] (ScratcherModule& m) { m.prepare (blockSize, 44100.0); } },
    };

    for (const auto& [name, forget] : forgetting)
    {
        SCOPED_TRACE (name);
        auto& scratcher = module.getScratcher();
        ASSERT_TRUE (scratcher.getPart().setFile (file, true, true));
        scratcher.getStartMarker().setPosition (true, 0.5);
        scratcher.getStartMarker().dispatchPendingMessages();
        for (int block = 0; block < 5; ++block)
            render (blockSize, events ({ { juce::MidiMessage::controllerEvent (1, 1, (block * 37) % 128), 0 } }));

        // Without its sample the engine renders silence; whatever is heard then comes from the
        // filters' memory of the sound before.
        ASSERT_TRUE (scratcher.getPart().setFile ({}, true, true));
        forget (module);
        render (blockSize);
        float loudest = 0.0f;
        for (int i = 0; i < blockSize; ++i)
            loudest = std::max ({ loudest, std::abs (sample (0, i)), std::abs (sample (1, i)) });

        if (std::string (name) == "nothing")
            EXPECT_GT (loudest, 0.0f);
        else
            EXPECT_EQ (loudest, 0.0f);
    }
}

TEST_F (ScratcherModuleTest, TheAudioThreadAllocatesNothingWhileTheControllerMovesOrTheWindowIsRebuilt)
{
    const auto file = temp.file ("sweep.wav");
    ASSERT_TRUE (writeAudioFile (file, makeSignal (2, 3 * 44100)));
    auto& scratcher = module.getScratcher();
    auto& marker = scratcher.getStartMarker();
    scratcher.loadFile (file);
    marker.setPosition (true, 0.5);
    marker.dispatchPendingMessages();
    const auto before = scratcher.copyWindow();
    ASSERT_GT (before.getMagnitude (0, before.getNumSamples()), 0.1f);

    juce::MidiBuffer midi;
    for (int i = 0; i < blockSize; i += 64)
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, (i * 7) % 128), i);
    render (blockSize, midi); // first use of the MIDI storage

    // The test thread stands for the message thread: it moves the start marker and delivers the
    // change that refills the window, and edits "time", which sizes and refills it anew. The
    // audio thread renders blocks with eight controller moves each meanwhile.
    for (const bool editing : { false, true })
    {
        std::atomic<bool> done { false };
        std::atomic<int> blocks { 0 };
        std::size_t allocations = 0;
        std::thread audio ([&]
        {
            auto& out = module.getAudioOutput().getBuffer();
            allocation_counting::beginOnThisThread();
            while (! done.load() || blocks.load() < 50)
            {
                for (int ch = 0; ch < 2; ++ch)
                    out.getRecord (ch)->clearCounters();
                module.processBlock();
                ++blocks;
            }
            allocations = allocation_counting::endOnThisThread();
        });

        // The handshake: waits (ten seconds at most, for a machine too busy to run the audio
        // thread) until the audio thread has finished a block that began after the call. A
        // block in progress at the call ends with the first count; the second is a new one.
        const auto audioRendersABlock = [&]
        {
            const int target = blocks.load() + 2;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);
            while (blocks.load() < target && std::chrono::steady_clock::now() < deadline)
                std::this_thread::yield();
            return blocks.load() >= target;
        };

        // (EXPECT rather than ASSERT: the audio thread is joined below in any case.)
        const bool started = audioRendersABlock();
        EXPECT_TRUE (started) << "the audio thread started";

        if (editing && started)
        {
            // Every group of edits waits for a block rendered after its first edit, so blocks
            // run between the window's changes all through the edits.
            const double times[] = { 0.05, 0.3, 0.14 };
            for (int edit = 0; edit < 120; ++edit)
            {
                marker.setPosition (true, 0.1 + 0.8 * ((edit * 37) % 100) / 100.0);
                marker.dispatchPendingMessages();
                if (edit % 8 == 0)
                {
                    scratcher.getTime().setValue (nullptr, false, times[(edit / 8) % 3]);
                    if (! audioRendersABlock())
                    {
                        ADD_FAILURE() << "the audio thread rendered no block after edit " << edit;
                        break;
                    }
                }
            }
        }
        done = true;
        audio.join();
        EXPECT_EQ (allocations, 0u) << (editing ? "with marker and time edits" : "controller only");
    }

    // The window really was rebuilt: the last "time" and the last marker position.
    const auto after = scratcher.copyWindow();
    EXPECT_EQ (after.getNumSamples(), (int) (0.14 * 44100.0));
    EXPECT_GT (after.getMagnitude (0, after.getNumSamples()), 0.1f);
    bool differs = false;
    for (int i = 0; i < after.getNumSamples() && ! differs; ++i)
        differs = after.getSample (0, i) != before.getSample (0, i);
    EXPECT_TRUE (differs);
}

TEST_F (ScratcherModuleTest, XmlHoldsTheEngineThenTheNodesMembers)
{
    juce::XmlElement parent ("root");
    module.addToXml (&parent, 0);
    auto* own = parent.getChildByName ("scratchermodule");
    ASSERT_NE (own, nullptr);
    EXPECT_EQ (own->getStringAttribute ("type"), "scratchermodule");
    EXPECT_EQ (own->getStringAttribute ("name"), "Scratcher");
    ASSERT_NE (own->getChildByName ("scratcherscratcher"), nullptr);

    module.getScratcher().getTime().setValue (nullptr, false, 0.5);
    ScratcherModule copy;
    copy.restoreFromParent (&parent, 0, nullptr);
    EXPECT_EQ (copy.getScratcher().getTime().getValue(), 0.14);
    EXPECT_EQ (copy.getId(), module.getId());
}
} // namespace vesk
