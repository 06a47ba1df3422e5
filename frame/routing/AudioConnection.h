#pragma once

#include "frame/routing/AudioPort.h"
#include "frame/routing/ChannelMatrix.h"

#include <memory>

namespace vesk
{
// A connection from an audio output port to an audio input port. It registers with both ports
// while it lives; the caller owns it. Channels travel through its matrix, which starts as the
// identity over the channels both ports have.
class AudioConnection : public NodeConnection
{
public:
    // A connection between the two ports (in either order), or null when the ports refuse it.
    static std::unique_ptr<AudioConnection> connect (AudioPort& a, AudioPort& b);

    ~AudioConnection() override;

    NodePort* getSourcePort() const noexcept override { return source; }
    NodePort* getDestinationPort() const noexcept override { return destination; }
    AudioPort* getSourceAudioPort() const noexcept { return source; }
    AudioPort* getDestinationAudioPort() const noexcept { return destination; }

    ChannelMatrix& getMatrix() noexcept { return matrix; }

    void push() noexcept override;
    void refresh() override;
    void portDeleted (NodePort* port) override;

private:
    AudioConnection (AudioPort& output, AudioPort& input);

    AudioPort* source;
    AudioPort* destination;
    ChannelMatrix matrix;

    JUCE_DECLARE_NON_COPYABLE (AudioConnection)
};
} // namespace vesk
