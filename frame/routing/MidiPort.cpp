/*
 * MIDI ports are grey and clear their weak references when destroyed.
 */
#include "frame/routing/MidiPort.h"

#include "frame/routing/MidiConnection.h"

namespace vesk
{
template class TypedNodePort<MidiConnection>;

MidiPort::MidiPort (PortList& list, int dir)
    : TypedNodePort<MidiConnection> (list, dir)
{
    setColour (juce::Colour (128, 128, 128));
}

MidiPort::~MidiPort()
{
    masterReference.clear();
}
} // namespace vesk
