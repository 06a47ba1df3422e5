#include "frame/Product.h"
#include "frame/VeskStudioFrame.h"
#include "frame/routing/AudioNode.h"

#include <benchmark/benchmark.h>

namespace
{
// A node that only marks its two output channels written: what is measured is the road around it.
class TrivialNode : public vesk::AudioNode
{
public:
    TrivialNode()
        : vesk::AudioNode (juce::Uuid()),
          midiIn (getInputs(), 0),
          audioOut (getOutputs(), 1)
    {
        addMidiInput (&midiIn);
        addAudioOutput (&audioOut);
    }

    void processBlock() override
    {
        auto& out = audioOut.getBuffer();
        for (int ch = out.getNumChannels(); --ch >= 0;)
            ++out.getRecord (ch)->writeCounter;
    }

    vesk::MidiPort midiIn;
    vesk::AudioPort audioOut;
};

class BenchProduct : public vesk::Product
{
public:
    explicit BenchProduct (vesk::VeskStudioFrame* frame)
        : vesk::XmlAble ("benchproduct"),
          vesk::Product (frame, "Benchrument")
    {
        frame->setAudioOutputPort (&node.audioOut);
        frame->setMidiInputPort (&node.midiIn);
    }

    juce::String getClassTag() const override { return "benchproduct"; }
    void saveMembers (juce::XmlElement*, int) override {}
    void restoreMembers (juce::XmlElement*, int, vesk::VeskHistory*) override {}
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}

    TrivialNode node;
};

// One 512-frame stereo block at 48 kHz through a frame whose web holds one trivial node: the
// audio road's own cost per block (lock, denormal mode, MIDI swap, render pass, output copy).
void StudioFrameProcessBlockOneTrivialNode (benchmark::State& state)
{
    vesk::VeskStudioFrame frame;
    new BenchProduct (&frame);
    frame.prepareToPlay (48000.0, 512);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        frame.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
}
BENCHMARK (StudioFrameProcessBlockOneTrivialNode);
} // namespace
