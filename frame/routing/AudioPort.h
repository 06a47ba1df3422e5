#pragma once

#include "frame/routing/MultiClientAudioSampleBuffer.h"
#include "frame/routing/NodePort.h"

namespace vesk
{
class AudioConnection;
extern template class TypedNodePort<AudioConnection>;
class AudioNode;

// A port that carries audio: a buffer of channels that own their samples or point at a client's
// samples, two (stereo) channels of 0 samples at construction.
class AudioPort : public TypedNodePort<AudioConnection>
{
public:
    AudioPort (PortList& list, int direction);
    ~AudioPort() override;

    MultiClientAudioSampleBuffer<float>& getBuffer() noexcept { return buffer; }
    const MultiClientAudioSampleBuffer<float>& getBuffer() const noexcept { return buffer; }
    int getNumChannels() const noexcept { return buffer.getNumChannels(); }

    // The owner node as an AudioNode, or null when the owner is another kind of node.
    AudioNode* getOwnerAudioNode() const noexcept { return ownerAudioNode; }

    bool canConnectTo (NodePort* other) override;
    void sortConnections() override;

    // Pushes every connection, last to first.
    void pushToConnections() noexcept;

private:
    MultiClientAudioSampleBuffer<float> buffer;
    AudioNode* ownerAudioNode = nullptr;

    JUCE_DECLARE_WEAK_REFERENCEABLE (AudioPort)
};
} // namespace vesk
