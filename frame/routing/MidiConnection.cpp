/*
 * Merges a MIDI output's events into an input port, replacing on the first write in a block.
 */
#include "frame/routing/MidiConnection.h"

namespace vesk
{
void MidiConnection::push() noexcept
{
    if (source == nullptr || destination == nullptr)
        return;

    auto& out = destination->getBuffer();
    if (! destination->isWritten())
        out.clear();

    // A sample count of -1 takes every source event, and the offset of 0 keeps their times.
    out.addEvents (source->getBuffer(), 0, -1, 0);
    destination->raiseWriteCounter();
}
} // namespace vesk
