/*
 * Audio ports hold a multi-client sample buffer, order their connections when the port is an
 * output, and push each connection once per block after the node has processed.
 */
#include "frame/routing/AudioPort.h"

#include "frame/routing/AudioConnection.h"

#include <algorithm>

namespace vesk
{
template class TypedNodePort<AudioConnection>;

AudioPort::AudioPort (PortList& list, int dir)
    : TypedNodePort<AudioConnection> (list, dir)
{
    setColour (juce::Colour (0, 0, 0));
    // Two channels with no samples until the node's storage is allocated.
    buffer.setSize (2, 0);
}

AudioPort::~AudioPort()
{
    masterReference.clear();
}

void AudioPort::sortConnections()
{
    if (! isOutput())
        return;

    // Connections whose destination port has no connections, or no destination, count as 0.
    auto destinationCount = [] (AudioConnection* c)
    {
        auto* d = c->getDestinationPort();
        return d != nullptr ? d->getNumConnections() : 0;
    };

    // Descending and stable: a destination with 3 connections sorts before one with 1, and ties
    // keep their order. Since pushToConnections runs last to first, fewer-connection destinations
    // are pushed first.
    std::stable_sort (connections.begin(), connections.end(),
                      [&] (AudioConnection* a, AudioConnection* b) { return destinationCount (a) > destinationCount (b); });
}

void AudioPort::pushToConnections() noexcept
{
    for (int i = connections.size(); --i >= 0;)
        connections.getUnchecked (i)->push();
}
} // namespace vesk
