#pragma once

#include "frame/routing/MidiPort.h"

#include <memory>

namespace vesk
{
// A connection from a MIDI output port to a MIDI input port; the caller owns it. Its push adds
// the source's events to the destination's (the first write in a block replaces what the
// destination held).
class MidiConnection : public NodeConnection
{
public:
    // A connection between the two ports (in either order), or null when the ports refuse it.
    static std::unique_ptr<MidiConnection> connect (MidiPort& a, MidiPort& b);

    ~MidiConnection() override;

    NodePort* getSourcePort() const noexcept override { return source; }
    NodePort* getDestinationPort() const noexcept override { return destination; }

    void push() noexcept override;
    void portDeleted (NodePort* port) override;

private:
    MidiConnection (MidiPort& output, MidiPort& input);

    MidiPort* source;
    MidiPort* destination;

    JUCE_DECLARE_NON_COPYABLE (MidiConnection)
};
} // namespace vesk
