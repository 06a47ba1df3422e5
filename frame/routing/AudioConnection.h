#pragma once

#include "frame/routing/AudioPort.h"
#include "frame/routing/ChannelMatrix.h"
#include "frame/routing/PortConnection.h"

namespace vesk
{
// A connection from an audio output port to an audio input port; the caller owns it. Channels
// travel through its matrix, which starts as the identity over the channels both ports have.
class AudioConnection : public PortConnection<AudioPort, AudioConnection>
{
public:
    AudioPort* getSourceAudioPort() const noexcept { return source; }
    AudioPort* getDestinationAudioPort() const noexcept { return destination; }

    ChannelMatrix& getMatrix() noexcept { return matrix; }

    void push() noexcept override;
    void refresh() override;

private:
    friend class PortConnection<AudioPort, AudioConnection>;
    AudioConnection (AudioPort& output, AudioPort& input);

    ChannelMatrix matrix;
};
} // namespace vesk
