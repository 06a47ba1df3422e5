#include "frame/routing/MidiConnection.h"

namespace vesk
{
std::unique_ptr<MidiConnection> MidiConnection::connect (MidiPort& a, MidiPort& b)
{
    if (! a.canConnectTo (&b))
        return {};

    auto& output = a.isOutput() ? a : b;
    auto& input = a.isOutput() ? b : a;
    return std::unique_ptr<MidiConnection> (new MidiConnection (output, input));
}

MidiConnection::MidiConnection (MidiPort& output, MidiPort& input)
    : source (&output), destination (&input)
{
    source->addConnection (this);
    destination->addConnection (this);
}

MidiConnection::~MidiConnection()
{
    if (source != nullptr)
        source->removeConnection (this);
    if (destination != nullptr)
        destination->removeConnection (this);
}

void MidiConnection::push() noexcept
{
    if (source == nullptr || destination == nullptr)
        return;

    auto& out = destination->getBuffer();
    if (! destination->isWritten())
        out.clear();

    out.addEvents (source->getBuffer(), 0, -1, 0);
    destination->raiseWriteCounter();
}

void MidiConnection::portDeleted (NodePort*)
{
    if (source != nullptr)
        source->removeConnection (this);
    if (destination != nullptr)
        destination->removeConnection (this);

    source = nullptr;
    destination = nullptr;
}
} // namespace vesk
