#pragma once

#include "frame/routing/AudioPort.h"
#include "frame/routing/MidiPort.h"
#include "frame/routing/OverSampledBuffer.h"
#include "frame/routing/RoutingNode.h"

namespace vesk
{
// The base of every processing node. A concrete node constructs its ports as members on the
// node's input list (direction 0) or output list (direction 1) and appends each to the array of
// its kind (addAudioInput and so on). Per block the render pass calls prepareForRender, then
// renderNode: silence for inputs nobody wrote, processBlock, the outputs pushed along the
// connections, and the downstream nodes released.
class AudioNode : public RoutingNode
{
public:
    static const juce::String ClassName;

    explicit AudioNode (const juce::Uuid& id);
    ~AudioNode() override;

    // Saved as a routing node, under this class's tag.
    juce::String getClassTag() const override;

    bool isChainLink() override;
    RoutingNode* getSingleSuccessor() override;
    void prepareForRender (int blockSize) override;
    void renderNode() override;
    void allocateStorage (int maximumBlockSize) override;

    // The node's own latency in samples.
    virtual int getLatency() const { return 0; }
    // The node's latency plus the longest latency path feeding it.
    virtual int getTotalLatency() const;
    // Delays the parallel branches leaving each source node to the slowest of them.
    virtual void compensateLatency();
    // The node's processing of one block: reads the inputs, writes every output channel's data
    // and raises its write counter. Runs under the node lock on the audio thread.
    virtual void processBlock() = 0;

    void compensateOutputLatencies();
    void refreshAudioConnections (int unused);

    void addAudioInput (AudioPort* port) { audioInputs.add (port); }
    void addAudioOutput (AudioPort* port) { audioOutputs.add (port); }
    void addMidiInput (MidiPort* port) { midiInputs.add (port); }
    void addMidiOutput (MidiPort* port) { midiOutputs.add (port); }

    const juce::Array<AudioPort*>& getAudioInputs() const noexcept { return audioInputs; }
    const juce::Array<AudioPort*>& getAudioOutputs() const noexcept { return audioOutputs; }
    const juce::Array<MidiPort*>& getMidiInputs() const noexcept { return midiInputs; }
    const juce::Array<MidiPort*>& getMidiOutputs() const noexcept { return midiOutputs; }

    OverSampledBuffer& getOverSampledBuffer() noexcept { return overSampledBuffer; }

    // The length of the current block, as given to prepareForRender.
    int getCurrentBlockSize() const noexcept { return currentBlockSize; }

protected:
    OverSampledBuffer overSampledBuffer;
    juce::Array<AudioPort*> audioInputs;
    juce::Array<AudioPort*> audioOutputs;
    juce::Array<MidiPort*> midiInputs;
    juce::Array<MidiPort*> midiOutputs;

private:
    int currentBlockSize = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (AudioNode)
};
} // namespace vesk
