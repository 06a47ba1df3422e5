/*
 * Implements the studio test node and product. The node registers its three ports with AudioNode,
 * and each block it records what the tests inspect afterwards. The product plugs the node's output
 * and MIDI ports into the studio frame.
 */
#include "tests/frame/StudioTestProduct.h"

#if JUCE_INTEL
 #include <xmmintrin.h>
#endif

namespace frame_test
{
TestNode::TestNode()
    : vesk::AudioNode (juce::Uuid()),
      midiIn (getInputs(), 0),
      audioIn (getInputs(), 0),
      audioOut (getOutputs(), 1)
{
    addMidiInput (&midiIn);
    addAudioInput (&audioIn);
    addAudioOutput (&audioOut);
}

TestNode::~TestNode() = default;

void TestNode::processBlock()
{
   #if JUCE_INTEL
    // Only on Intel builds: the control register is masked down to the flags the field records,
    // and elsewhere the field stays 0.
    floatingPointFlags = _mm_getcsr() & 0x8040u;
   #endif

    eventsSeen = midiIn.getBuffer().getNumEvents();
    eventsTotal += eventsSeen;
    if (eventsSeen > 0)
        lastEventTime = midiIn.getBuffer().getLastEventTime();
    ++blocksRendered;

    auto& out = audioOut.getBuffer();
    lastBlockSize = out.getSize();

    // Writes as many channels as both the setting and the buffer allow; with 2, channel 0 gets 1
    // plus its input and channel 1 gets 2 plus its input.
    for (int ch = 0; ch < juce::jmin (channelsToWrite, out.getNumChannels()); ++ch)
    {
        auto* record = out.getRecord (ch);
        const auto* in = audioIn.getBuffer().getRecord (ch);
        const float value = (float) (ch + 1);

        for (int i = 0; i < record->length; ++i)
            record->data[i] = value + (in != nullptr && i < in->length ? in->data[i] : 0.0f);

        // Each written record's counter goes up once per block.
        ++record->writeCounter;
    }
}

StudioTestProduct::StudioTestProduct (vesk::VeskStudioFrame* frame, const juce::String& name)
    : vesk::XmlAble ("testproduct"),
      TestProduct (frame, name)
{
    frame->setAudioOutputPort (&node.audioOut);
    frame->setMidiInputPort (&node.midiIn);
}
} // namespace frame_test
