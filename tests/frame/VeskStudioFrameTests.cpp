/*
 * Drives a studio frame wrapping a test product through prepareToPlay and processBlock, then
 * checks what the host's buffer and MIDI hold afterwards. Each test builds a fresh Instance, whose
 * product exposes a test node that records what it rendered: block counts and sizes, MIDI events
 * seen and floating-point flags. Host buffers are filled so that channel c holds 100 + c, so a
 * test can tell host input, node output and cleared channels apart by value. The tests cover
 * output copying and clearing, MIDI not carried between blocks, bypass, slicing of oversized
 * blocks, use before prepare, port endpoints, floating-point mode and allocation-free processing.
 */
#include "tests/frame/StudioTestProduct.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#if JUCE_INTEL
 #include <xmmintrin.h>
#endif

namespace
{
using Instance = frame_test::StudioInstance;

// A host buffer whose channel c holds 100 + c everywhere, and a MIDI buffer of three events.
juce::AudioBuffer<float> hostBuffer (int channels, int samples)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 100.0f + (float) c, samples);
    return buffer;
}

juce::MidiBuffer hostMidi()
{
    juce::MidiBuffer midi;
    // The timestamps 0, 10 and 20 lie inside every block size these tests pass with this buffer,
    // so no event falls past a block's end.
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 64), 0);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 65), 10);
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), 20);
    return midi;
}

// Returns true only when every sample of the channel equals value exactly; exact float comparison
// works because all test values are small whole numbers.
bool channelIs (const juce::AudioBuffer<float>& buffer, int channel, float value)
{
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        if (buffer.getSample (channel, i) != value)
            return false;
    return true;
}

TEST (VeskStudioFrame, PreparingRebuildsTheWebAndForwardsToTheProduct)
{
    Instance instance;
    instance.frame->prepareToPlay (44100.0, 64);
    EXPECT_EQ (instance.product->preparedRate, 44100.0);
    EXPECT_EQ (instance.product->preparedBlockSize, 64);
    // Preparing must wire the product's node in as the web's output node, which is what later
    // blocks render through.
    EXPECT_EQ (instance.frame->getWeb().getOutputNode(), &instance.product->node);
}

TEST (VeskStudioFrame, CopiesWrittenChannelsClearsTheOthersAndLeavesExtraHostChannels)
{
    struct Case
    {
        int hostChannels;
        int written;
        std::vector<float> expected;   // per host channel after the block
    };
    // The expected values follow one rule: channels the node writes hold its channel value c + 1,
    // node channels it leaves unwritten are zeroed, and host channels beyond the node's two keep
    // their input 100 + c, so channel 2 of four stays 102.
    const Case cases[] = {
        { 2, 2, { 1.0f, 2.0f } },
        { 2, 1, { 1.0f, 0.0f } },
        { 2, 0, { 0.0f, 0.0f } },
        { 1, 2, { 1.0f } },
        { 4, 2, { 1.0f, 2.0f, 102.0f, 103.0f } },
    };

    // A fresh Instance per case keeps one case's channelsToWrite and counters out of the next.
    for (const auto& c : cases)
    {
        Instance instance;
        instance.product->node.channelsToWrite = c.written;
        instance.frame->prepareToPlay (48000.0, 512);

        auto buffer = hostBuffer (c.hostChannels, 512);
        auto midi = hostMidi();
        instance.frame->processBlock (buffer, midi);

        for (int ch = 0; ch < c.hostChannels; ++ch)
            EXPECT_TRUE (channelIs (buffer, ch, c.expected[(size_t) ch]))
                << c.hostChannels << " host channels, " << c.written << " written, channel " << ch << " holds " << buffer.getSample (ch, 0);

        // The node had this block's MIDI; the host gets an empty buffer back.
        EXPECT_EQ (instance.product->node.eventsSeen, 3);
        EXPECT_TRUE (midi.isEmpty());
    }
}

TEST (VeskStudioFrame, MidiOfOneBlockDoesNotReachTheNext)
{
    Instance instance;
    instance.frame->prepareToPlay (48000.0, 128);

    auto buffer = hostBuffer (2, 128);
    auto midi = hostMidi();
    instance.frame->processBlock (buffer, midi);
    EXPECT_EQ (instance.product->node.eventsSeen, 3);

    juce::MidiBuffer none;
    // An empty MIDI buffer on the second block must leave eventsSeen at 0, so the frame must clear
    // its own MIDI between blocks instead of replaying the first block's three events.
    instance.frame->processBlock (buffer, none);
    EXPECT_EQ (instance.product->node.eventsSeen, 0);
    EXPECT_TRUE (none.isEmpty());
}

TEST (VeskStudioFrame, BypassClearsTheOutputsAndKeepsTheHostMidi)
{
    Instance instance;
    instance.frame->prepareToPlay (48000.0, 256);
    // While bypassed the node is not run at all: outputs are zeroed, the host's three events are
    // left as given, and blocksRendered stays 0.
    instance.frame->setBypassed (true);

    auto buffer = hostBuffer (2, 256);
    auto midi = hostMidi();
    instance.frame->processBlock (buffer, midi);

    EXPECT_TRUE (channelIs (buffer, 0, 0.0f));
    EXPECT_TRUE (channelIs (buffer, 1, 0.0f));
    EXPECT_EQ (midi.getNumEvents(), 3);
    EXPECT_EQ (instance.product->node.blocksRendered, 0);

    // Unbypassing reuses the zeroed buffer and the untouched MIDI; with no input port set the node
    // writes just its channel value, so channel 0 reads 1.0.
    instance.frame->setBypassed (false);
    instance.frame->processBlock (buffer, midi);
    EXPECT_TRUE (channelIs (buffer, 0, 1.0f));
    EXPECT_EQ (instance.product->node.blocksRendered, 1);
}

TEST (VeskStudioFrame, BlocksLongerThanPreparedAreRenderedInPreparedSizeSlices)
{
    Instance instance;
    auto& node = instance.product->node;
    instance.frame->setAudioInputPort (&node.audioIn);
    instance.frame->prepareToPlay (48000.0, 64);

    // Input channel c holds 1000 c + i at frame i, so each output frame shows where it was read.
    juce::AudioBuffer<float> buffer (2, 1000);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 1000; ++i)
            buffer.setSample (c, i, (float) (1000 * c + i));
    juce::MidiBuffer midi;
    // Events at 0 and 63 fall in the first 64-frame slice, 64 opens the second, and 999 lands in
    // the final 40-frame slice.
    for (int at : { 0, 63, 64, 999 })
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 1), at);

    instance.frame->processBlock (buffer, midi);

    EXPECT_EQ (node.blocksRendered, 16);   // 15 of 64 frames and one of 40
    EXPECT_EQ (node.lastBlockSize, 40);
    EXPECT_EQ (node.eventsTotal, 4);
    // 999 - 15 * 64 = 39, the last event's offset inside the final slice.
    EXPECT_EQ (node.lastEventTime, 999 - 15 * 64) << "events move to their slice's time";
    EXPECT_TRUE (midi.isEmpty());
    // Each frame must equal the node's c + 1 plus the input at the same frame, e.g. channel 1
    // frame 500 gives 2 + 1500 = 1502, so every slice must read and write at matching offsets.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ (buffer.getSample (c, i), (float) (c + 1 + 1000 * c + i)) << "channel " << c << " frame " << i;

    // A short block after it is one slice.
    auto shortBuffer = hostBuffer (2, 16);
    // midi is empty after the previous block; 16 frames fit in one 64-frame slice, so
    // blocksRendered rises by exactly one and channel 1 reads 2 + 101.
    instance.frame->processBlock (shortBuffer, midi);
    EXPECT_EQ (node.blocksRendered, 17);
    EXPECT_TRUE (channelIs (shortBuffer, 1, 2.0f + 101.0f));
}

TEST (VeskStudioFrame, BeforePrepareToPlayTheOutputIsSilentAndTheMidiCleared)
{
    Instance instance;
    auto buffer = hostBuffer (2, 128);
    auto midi = hostMidi();
    // The frame was never prepared, yet processBlock must still zero every channel and empty the
    // MIDI without rendering.
    instance.frame->processBlock (buffer, midi);

    EXPECT_TRUE (channelIs (buffer, 0, 0.0f));
    EXPECT_TRUE (channelIs (buffer, 1, 0.0f));
    EXPECT_TRUE (midi.isEmpty());
    EXPECT_EQ (instance.product->node.blocksRendered, 0);
}

TEST (VeskStudioFrame, AudioInputEndpointReadsTheHostChannels)
{
    struct Case
    {
        int hostChannels;
        float left, right;   // node output: channel value + input sample
    };
    // Two host channels give 1 + 100 and 2 + 101; four give the same because the node reads only
    // its two inputs; the one-channel right value is never checked since the host has no channel
    // 1.
    const Case cases[] = { { 1, 101.0f, 102.0f }, { 2, 101.0f, 103.0f }, { 4, 101.0f, 103.0f } };

    for (const auto& c : cases)
    {
        Instance instance;
        instance.frame->setAudioInputPort (&instance.product->node.audioIn);
        instance.frame->prepareToPlay (48000.0, 128);

        auto buffer = hostBuffer (c.hostChannels, 128);
        juce::MidiBuffer midi;
        instance.frame->processBlock (buffer, midi);

        EXPECT_TRUE (channelIs (buffer, 0, c.left)) << c.hostChannels << ": " << buffer.getSample (0, 0);
        if (c.hostChannels > 1)
        {
            EXPECT_TRUE (channelIs (buffer, 1, c.right)) << c.hostChannels << ": " << buffer.getSample (1, 0);
        }
    }
}

TEST (VeskStudioFrame, EndpointsWhosePortsAreGoneCountAsEmpty)
{
    Instance instance;
    instance.frame->prepareToPlay (48000.0, 64);

    {
        // A MIDI output endpoint hands the port's events to the host.
        frame_test::TestNode other;
        other.midiIn.getBuffer().addEvent (juce::MidiMessage::noteOff (2, 40), 5);
        // The port belongs to a node that exists only inside this scope.
        instance.frame->setMidiOutputPort (&other.midiIn);

        auto buffer = hostBuffer (2, 64);
        juce::MidiBuffer midi;
        instance.frame->processBlock (buffer, midi);
        // The one event queued on the port reaches the host's empty buffer.
        EXPECT_EQ (midi.getNumEvents(), 1);
    }

    // other is destroyed by now, so the MIDI output endpoint refers to a gone port; the block must
    // treat it as empty and hand back no MIDI, not even the host's three events.
    auto buffer = hostBuffer (2, 64);
    auto midi = hostMidi();
    instance.frame->processBlock (buffer, midi);
    EXPECT_TRUE (midi.isEmpty());
}

TEST (VeskStudioFrame, BlocksRunWithDenormalsFlushedAndRestoreTheFloatingPointMode)
{
   #if JUCE_INTEL
    Instance instance;
    instance.frame->prepareToPlay (48000.0, 64);
    // The control register is read after preparing and compared after the block, so processBlock
    // must change the mode only for the block's duration and put the previous one back.
    const auto before = _mm_getcsr();

    auto buffer = hostBuffer (2, 64);
    juce::MidiBuffer midi;
    instance.frame->processBlock (buffer, midi);

    // The node stored the register value it saw while rendering, and the test requires exactly
    // this value inside a block.
    EXPECT_EQ (instance.product->node.floatingPointFlags, 0x8040u);
    EXPECT_EQ (_mm_getcsr(), before);
   #else
    GTEST_SKIP() << "x86 only";
   #endif
}

TEST (VeskStudioFrame, ProcessBlockAllocatesNothingWhateverTheBlockSize)
{
    Instance instance;
    instance.frame->setAudioInputPort (&instance.product->node.audioIn);
    instance.frame->prepareToPlay (48000.0, 512);

    auto buffer = hostBuffer (2, 512);
    auto smaller = hostBuffer (1, 100);
    auto midi = hostMidi();
    juce::MidiBuffer spare;
    // Storage is reserved before counting starts, so nothing written into spare during
    // processBlock needs to grow it.
    spare.ensureSize (1024);

    for (bool bypassed : { false, true })
    {
        instance.frame->setBypassed (bypassed);

        // The counter is created after setBypassed and after the buffers are built, so only
        // allocations made inside the processBlock calls are counted.
        const ScopedAllocationCounter allocations;
        for (int block = 0; block < 8; ++block)
        {
            instance.frame->processBlock (buffer, midi);
            // Alternating a 512-frame stereo block with a 100-frame mono one checks that changes
            // in block size and channel count do not allocate.
            instance.frame->processBlock (smaller, spare);
        }
        EXPECT_EQ (allocations.count(), 0u) << (bypassed ? "bypassed" : "processing");
    }

    // A block four times the prepared size, with MIDI in several of its slices.
    instance.frame->setBypassed (false);
    auto longer = hostBuffer (2, 4 * 512);
    juce::MidiBuffer longMidi;
    longMidi.ensureSize (1024);
    for (int block = 0; block < 4; ++block)
    {
        // longMidi is refilled each round because processBlock hands it back empty.
        longMidi.clear();
        // Events at 0, 300, through 1800 give seven events spread over all four 512-frame slices.
        for (int at = 0; at < 4 * 512; at += 300)
            longMidi.addEvent (juce::MidiMessage::controllerEvent (1, 1, at % 128), at);

        const ScopedAllocationCounter allocations;
        instance.frame->processBlock (longer, longMidi);
        EXPECT_EQ (allocations.count(), 0u) << "long block " << block;
    }
}
} // namespace
