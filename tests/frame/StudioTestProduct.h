#pragma once

#include "tests/frame/FrameTestProduct.h"

#include "frame/VeskStudioFrame.h"
#include "frame/routing/AudioNode.h"

namespace frame_test
{
// A node with one MIDI input, one stereo audio input and one stereo audio output. Each block it
// counts the MIDI events it was handed and writes, to as many output channels as it is told
// (from channel 0), the channel number plus one added to its input.
class TestNode : public vesk::AudioNode
{
public:
    TestNode();
    ~TestNode() override;

    void processBlock() override;

    vesk::MidiPort midiIn;
    vesk::AudioPort audioIn;
    vesk::AudioPort audioOut;

    int channelsToWrite = 2;
    int eventsSeen = 0;
    int eventsTotal = 0;     // over every block rendered
    int lastEventTime = -1;  // of the last event of the last block that had any
    int blocksRendered = 0;
    int lastBlockSize = 0;
    unsigned int floatingPointFlags = 0;   // flush-to-zero and denormals-are-zero inside the block
};

// The test product wired as the instrument wires itself: its node is the web's output node and
// takes the host's MIDI.
class StudioTestProduct : public TestProduct
{
public:
    StudioTestProduct (vesk::VeskStudioFrame* frame, const juce::String& name);

    TestNode node;
};

using StudioInstance = Instance<vesk::VeskStudioFrame, StudioTestProduct>;
} // namespace frame_test
