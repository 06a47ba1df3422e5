#pragma once

#include "frame/routing/MidiPort.h"
#include "frame/routing/PortConnection.h"

namespace vesk
{
// A connection from a MIDI output port to a MIDI input port; the caller owns it. Its push adds
// the source's events to the destination's (the first write in a block replaces what the
// destination held).
class MidiConnection : public PortConnection<MidiPort, MidiConnection>
{
public:
    void push() noexcept override;

private:
    friend class PortConnection<MidiPort, MidiConnection>;
    MidiConnection (MidiPort& output, MidiPort& input) : PortConnection (output, input, this) {}
};
} // namespace vesk
