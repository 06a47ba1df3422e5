#pragma once

#include "frame/routing/NodePort.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace vesk
{
class MidiConnection;
extern template class TypedNodePort<MidiConnection>;

// A port that carries the MIDI events of the current block.
class MidiPort : public TypedNodePort<MidiConnection>
{
public:
    MidiPort (PortList& list, int direction);
    ~MidiPort() override;

    juce::MidiBuffer& getBuffer() noexcept { return buffer; }

    int getWriteCounter() const noexcept { return writeCounter; }
    void raiseWriteCounter() noexcept { ++writeCounter; }
    bool isWritten() const noexcept { return writeCounter != 0; }
    void clearCounters() noexcept { writeCounter = 0; }

    // Reserves room for this many bytes of events, so that pushes within it allocate nothing.
    void reserve (int numBytes) { buffer.ensureSize ((size_t) numBytes); }

private:
    juce::MidiBuffer buffer;
    int writeCounter = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (MidiPort)
};
} // namespace vesk
