#include "frame/routing/MidiPort.h"

#include "frame/routing/AudioNode.h"
#include "frame/routing/MidiConnection.h"

namespace vesk
{
template class TypedNodePort<MidiConnection>;

MidiPort::MidiPort (PortList& list, int dir)
    : TypedNodePort<MidiConnection> (list, dir),
      ownerAudioNode (dynamic_cast<AudioNode*> (list.getOwner()))
{
    setColour (juce::Colour (128, 128, 128));
}

MidiPort::~MidiPort()
{
    masterReference.clear();
}

bool MidiPort::canConnectTo (NodePort* other)
{
    return dynamic_cast<MidiPort*> (other) != nullptr && followsConnectionRules (other);
}
} // namespace vesk
