#pragma once

#include "frame/routing/MultiClientAudioSampleBuffer.h"
#include "frame/routing/NodePort.h"

namespace vesk
{
class AudioConnection;
extern template class TypedNodePort<AudioConnection>;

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

    void sortConnections() override;

    // Pushes every connection, last to first.
    void pushToConnections() noexcept;

private:
    MultiClientAudioSampleBuffer<float> buffer;

    JUCE_DECLARE_WEAK_REFERENCEABLE (AudioPort)
};
} // namespace vesk
