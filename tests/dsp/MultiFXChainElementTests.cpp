/*
 * Checks the shared block path that MultiFXChainElement wraps around a subclass's processBlock:
 * channel counts, mono and dry mixing, dry delay across blocks, oversampled paths without
 * allocation, settings changes from another thread, offline renderers and modulation. ProbeElement
 * lets each test zero the wet frames, run code in the middle of a block, choose the dry delay and
 * count inner blocks. ProbeSource is a minimal modulation source whose values a test fills by
 * hand. Rate and block size are always set before processing.
 */
#include "dsp/MultiFXChainElement.h"
#include "parameters/ModulationConnection.h"
#include "parameters/ModulationSource.h"
#include "parameters/MuteSoloItem.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <thread>

namespace vesk
{
namespace
{
// An element whose inner processing the test chooses.
struct ProbeElement : MultiFXChainElement
{
    // The defaults test below expects this element to report two inputs and two outputs.
    ProbeElement() : MultiFXChainElement (2) {}

    // Counts every inner block. Clearing the frames silences the wet signal, so whatever remains
    // in the output is dry signal alone. duringBlock runs after the clear, inside the block.
    int processBlock (AlignedBuffer& frames, DoublePair*) override
    {
        ++blocks;
        if (zeroFrames)
            frames.clear();
        if (duringBlock)
            duringBlock();
        return 0;
    }

    // Reports the delay the test chose, whatever the two arguments.
    int getDryDelay (double, double) override { return dryDelay; }

    bool zeroFrames = false;
    std::function<void()> duringBlock;
    int dryDelay = 0;
    int blocks = 0;
};

struct ProbeSource : ModulationSource
{
    ModulationConnection* createConnection (ModulationTarget* target, int index) override
    {
        return new ModulationConnection (this, target, index);
    }
    juce::String getClassTag() const override { return "probesource"; }
    void saveMembers (juce::XmlElement*, int) override {}
    void restoreMembers (juce::XmlElement*, int, VeskHistory*) override {}
    juce::String getName() const override { return "probe"; }
    void prepare (int, double) override {}
    void onTrashed (bool, VeskHistory*) override {}
};

// Channel 0 holds 0.01·(i+1) and channel 1 holds −0.02·(i+1), so every sample is distinct and
// nonzero. For example, sample 3 of channel 1 is −0.08.
juce::AudioSampleBuffer rampBuffer (int channels, int n)
{
    juce::AudioSampleBuffer b (channels, n);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < n; ++i)
            b.setSample (c, i, 0.01f * (i + 1) * (c == 0 ? 1.0f : -2.0f));
    return b;
}

void set (Parameter& p, double v) { p.setValue (nullptr, true, v); }
} // namespace

TEST (MultiFXChainElement, NewElementDefaults)
{
    ProbeElement e;
    EXPECT_EQ (e.getNumInputs(), 2);
    EXPECT_EQ (e.getNumOutputs(), 2);
    EXPECT_TRUE (e.isInputStereo());
    EXPECT_EQ (e.getLatency(), 0);
    EXPECT_EQ (e.getSlotNames(), juce::StringArray ("waveView"));
    EXPECT_FALSE (e.isOffline());
    EXPECT_EQ (e.getNumRenderers(), 1);
    EXPECT_EQ (e.getOfflineOversampler().getSyncParameter().getDisplayName(), "same as: realtime oversampling");
    EXPECT_EQ (e.getDryParameter().getDisplayName(), "dry through");
    EXPECT_EQ (e.getMonoParameter().getDisplayName(), "signal is mono");

    // Ratio option 1 with the default linear-phase mode adds one stage. The element's latency
    // becomes 48, the figure MultiOverSampler reports for a stage in that mode.
    set (e.getRealtimeOversampler().getRatioParameter(), 1.0);
    EXPECT_EQ (e.getLatency(), 48);
}

TEST (MultiFXChainElement, BlockPathCases)
{
    struct Case
    {
        const char* name;
        int inputs, outputs;
        bool mono, zero;
        double dry;
        int delay;
        std::function<float (const juce::AudioSampleBuffer& in, int channel, int i)> expected;
    };

    // Expected outputs per case. Dry 0 with untouched frames returns the input. Zeroed wet with
    // dry 0.5 returns half the input. Mono copies channel 0 to both outputs. Two inputs into one
    // output carry channel 1's ramp. Dry 1 delayed by 3 is silent for 3 frames, then gives the
    // input shifted by 3.
    const Case cases[] = {
        { "pass-through", 2, 2, false, false, 0.0, 0, [] (auto& in, int c, int i) { return in.getSample (c, i); } },
        { "half dry", 2, 2, false, true, 0.5, 0, [] (auto& in, int c, int i) { return 0.5f * in.getSample (c, i); } },
        { "mono", 2, 2, true, false, 0.0, 0, [] (auto& in, int, int i) { return in.getSample (0, i); } },
        { "one output", 2, 1, false, false, 0.0, 0, [] (auto& in, int, int i) { return in.getSample (1, i); } },
        { "delayed dry", 2, 2, false, true, 1.0, 3,
          [] (auto& in, int c, int i) { return i < 3 ? 0.0f : in.getSample (c, i - 3); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ProbeElement e;
        e.setChannelCounts (c.inputs, c.outputs);
        set (e.getMonoParameter(), c.mono ? 1.0 : 0.0);
        set (e.getDryParameter(), c.dry);
        e.zeroFrames = c.zero;
        e.dryDelay = c.delay;
        e.setSampleRate (64, 44100.0);

        const auto input = rampBuffer (2, 64);
        auto buffer = input;
        e.processAudioBuffer (buffer);
        // processAudioBuffer must call the inner processBlock exactly once for one block at this
        // size.
        EXPECT_EQ (e.blocks, 1);

        // Only the channels the case outputs are compared.
        for (int channel = 0; channel < c.outputs; ++channel)
            for (int i = 0; i < 64; ++i)
                ASSERT_FLOAT_EQ (buffer.getSample (channel, i), c.expected (input, channel, i)) << channel << " " << i;
    }
}

TEST (MultiFXChainElement, DryTurnedOnDuringABlockMixesNothingStale)
{
    ProbeElement e;
    e.zeroFrames = true;
    set (e.getDryParameter(), 0.5);
    e.setSampleRate (64, 44100.0);
    auto buffer = rampBuffer (2, 64);
    // This first block, with dry at 0.5, leaves a dry copy behind.
    e.processAudioBuffer (buffer); // leaves a dry copy of this block behind

    // Dry is off when the block starts and on before it ends, as when another thread moves it.
    set (e.getDryParameter(), 0.0);
    // The dry amount reads 0.0 at block start and 1.0 before the block ends. The block must still
    // come out silent, mixing in neither this block's input nor the dry copy left by the previous
    // block.
    e.duringBlock = [&e] { set (e.getDryParameter(), 1.0); };
    buffer = rampBuffer (2, 64);
    e.processAudioBuffer (buffer);
    EXPECT_EQ (buffer.getMagnitude (0, 64), 0.0f);
}

TEST (MultiFXChainElement, DryDelayCarriesAcrossBlocksAndRestartsOnNewLength)
{
    ProbeElement e;
    e.zeroFrames = true;
    // A 5-frame dry delay over 8-frame blocks, with a silent wet signal, so the output is the
    // delayed input alone.
    e.dryDelay = 5;
    set (e.getDryParameter(), 1.0);
    e.setSampleRate (8, 44100.0);

    auto first = rampBuffer (2, 8), second = rampBuffer (2, 8);
    e.processAudioBuffer (first);
    e.processAudioBuffer (second);
    const auto input = rampBuffer (2, 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ (second.getSample (0, i), input.getSample (0, (i + 3) % 8)); // 8 - 5 frames on

    // With the shorter delay nothing carries over: frame 0 is silent and frame 2 holds input frame
    // 0.
    e.dryDelay = 2; // shorter line: restarts inside its bounds
    auto third = rampBuffer (2, 8);
    e.processAudioBuffer (third);
    EXPECT_EQ (third.getSample (0, 0), 0.0f);
    EXPECT_FLOAT_EQ (third.getSample (0, 2), input.getSample (0, 0));
}

TEST (MultiFXChainElement, OversampledPathsReturnTheBlockSizeWithoutAllocating)
{
    // Ratio and mode pairs, including ratio 0, which adds no ratio stages. Dry is 0.25, so the dry
    // path runs too.
    for (auto [ratio, mode] : { std::pair (1, 1), std::pair (2, 0), std::pair (3, 0), std::pair (0, 1) })
    {
        SCOPED_TRACE (testing::Message() << "ratio " << ratio << " mode " << mode);
        ProbeElement e;
        set (e.getRealtimeOversampler().getRatioParameter(), ratio);
        set (e.getRealtimeOversampler().getTypeParameter(), mode);
        set (e.getDryParameter(), 0.25);
        e.setSampleRate (256, 48000.0);

        juce::AudioSampleBuffer buffer (2, 256);
        MultiClientAudioSampleBuffer<float> client;
        client.setSize (2, 256);
        AlignedBuffer pairs (256);
        pairs.clear();

        for (int block = 0; block < 3; ++block)
        {
            buffer.clear();
            // Counts allocations only around the three entry points in each block, never around
            // setup.
            const ScopedAllocationCounter allocations;
            e.processAudioBuffer (buffer);
            e.processStereoBufferModulated (client);
            e.processPairsModulated (pairs);
            EXPECT_EQ (allocations.count(), 0u);
        }
        // The pairs path returns as many frames as it was given. Nine blocks means one inner block
        // per call: three calls in each of three blocks.
        EXPECT_EQ (pairs.size(), 256);
        EXPECT_EQ (e.blocks, 9);
    }
}

TEST (MultiFXChainElement, SettingsChangeWhileBlocksRenderOnAnotherThread)
{
    // New filters and buffers come in between blocks: the block thread allocates nothing and
    // every block it renders stays finite, whatever the settings thread changes meanwhile.
    ProbeElement e;
    set (e.getDryParameter(), 0.5);
    e.setSampleRate (128, 44100.0);

    std::atomic<bool> stop { false };
    std::size_t blockAllocations = 0;
    bool finite = true;
    int blocks = 0;

    // Both of the element's own block paths: the buffer path and the client-buffer path, which
    // use different work buffers.
    std::thread audio ([&]
    {
        juce::AudioSampleBuffer buffer (2, 128);
        MultiClientAudioSampleBuffer<float> client;
        client.setSize (2, 128);
        // Runs until told to stop and for at least 20 blocks, so blocks still overlap the changes
        // even if the settings loop ends first.
        while (! stop.load() || blocks < 20)
        {
            buffer.clear();
            buffer.setSample (0, 0, 1.0f);
            const ScopedAllocationCounter allocations;
            e.processAudioBuffer (buffer);
            e.processStereoBufferModulated (client);
            // These plain variables are written only by the audio thread. The join below makes
            // them readable by the test afterwards.
            blockAllocations += allocations.count();
            finite = finite && std::isfinite (buffer.getMagnitude (0, 128));
            ++blocks;
        }
    });

    for (int change = 0; change < 40; ++change)
    {
        // Cycles ratio options 0–3 and switches mode every four changes, so block and filter sizes
        // keep changing under the running blocks.
        set (e.getRealtimeOversampler().getRatioParameter(), change % 4);
        set (e.getRealtimeOversampler().getTypeParameter(), (change / 4) % 2);
    }
    stop = true;
    audio.join();

    EXPECT_EQ (blockAllocations, 0u);
    EXPECT_TRUE (finite);
}

TEST (MultiFXChainElement, OfflineSwitchMovesEveryRenderer)
{
    for (bool synced : { false, true })
    {
        ProbeElement e;
        // Sync is set before going offline, so the renderers built for four channels take their
        // master according to sync.
        set (e.getOfflineOversampler().getSyncParameter(), synced ? 1.0 : 0.0);
        e.setOffline (true);
        e.setChannelCounts (4, 4);
        e.setSampleRate (32, 44100.0);
        ASSERT_EQ (e.getNumRenderers(), 4);
        // Synced renderers follow the realtime oversampler; unsynced ones follow the offline
        // oversampler.
        auto* expected = synced ? &e.getRealtimeOversampler() : &e.getOfflineOversampler();
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (e.getRenderer (i)->getMaster(), expected) << synced << " " << i;
    }
}

TEST (MultiFXChainElement, ModulationCombinesWithTheBase)
{
    struct Case { bool additive; bool muted; double expected; };
    // Base 0.2 and amount 0.5 with a source at 1.0. Additive and unmuted gives 0.2 + 0.5·1.0 =
    // 0.7. The non-additive case and the muted-source case both leave every value at the base 0.2.
    for (auto c : { Case { true, false, 0.7 }, Case { false, false, 0.2 }, Case { true, true, 0.2 } })
    {
        ProbeElement e;
        SimpleParameter p ("depth", 0.0, 1.0, 0.2);
        p.setAdditive (c.additive);
        e.getParameterList().addParameter (&p, {});
        e.setSampleRate (16, 44100.0);

        ProbeSource source;
        source.setMuted (c.muted, true);
        source.setNumValues (16);
        std::fill (source.getValues(), source.getValues() + 16, 1.0);
        ModulationConnection connection (&source, &p, 0);
        connection.getAmount().setValue (nullptr, false, 0.5);
        p.appliedConnections.add (&connection);

        AlignedBuffer frames (16);
        frames.clear();
        e.processPairsModulated (frames);
        ASSERT_EQ (p.getNumValues(), 16);
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR (p.getValues()[i], c.expected, 1e-6) << c.additive;

        // The connection and the parameter live on the stack. The connection is detached, and the
        // list is cleared with clearWithoutDeleting, before they go out of scope.
        p.appliedConnections.clear();
        e.getParameterList().clearWithoutDeleting();
    }
}
} // namespace vesk
