/*
 * Implements the per-block render steps that every processing node shares. allocateStorage and
 * prepareForRender size the port storage and clear the write counters. renderNode then silences
 * inputs nobody wrote, runs the subclass's processBlock and pushes the outputs through their
 * connections into downstream inputs. The write counters on channel records and MIDI ports are the
 * state shared with the connections: the first push into an input replaces its contents and later
 * pushes mix in. Latency is summed recursively upstream and compensated through the delay of each
 * matrix that leaves a source node.
 */
#include "frame/routing/AudioNode.h"

#include "framework/objects/AsciiNames.h"
#include "frame/routing/AudioConnection.h"
#include "frame/routing/MidiConnection.h"

namespace vesk
{
const juce::String AudioNode::ClassName ("AudioNode");

namespace
{
// Room reserved per sample of the longest block for MIDI events pushed along connections.
constexpr int midiBytesPerSample = 16;
}

AudioNode::AudioNode (const juce::Uuid& id) : RoutingNode (id) {}

AudioNode::~AudioNode()
{
    // Clearing the master reference turns any weak reference still held to this node into null.
    masterReference.clear();
}

juce::String AudioNode::getClassTag() const
{
    return ascii::toLowerCase (ClassName);
}

bool AudioNode::isChainLink()
{
    // True only when exactly one node is collected on each side.
    juce::Array<RoutingNode*> downstream, upstream;
    collectDownstreamNodes (downstream);
    collectUpstreamNodes (upstream);
    return downstream.size() == 1 && upstream.size() == 1;
}

RoutingNode* AudioNode::getSingleSuccessor()
{
    juce::Array<RoutingNode*> downstream;
    collectDownstreamNodes (downstream);
    // With no downstream node this is null, since juce::Array::getFirst returns a default value
    // when the array is empty.
    return downstream.getFirst();
}

void AudioNode::prepareForRender (int blockSize)
{
    currentBlockSize = blockSize;

    // Outputs get own storage for the block. Inputs do too, so that connections have somewhere
    // to write; a client that points an input at its own samples does so after this.
    for (int i = audioOutputs.size(); --i >= 0;)
    {
        auto& buffer = audioOutputs.getUnchecked (i)->getBuffer();
        // Keeps the channel count and re-points every channel at own storage, which undoes a
        // client's pointAt from the previous block. After allocateStorage with the maximum block
        // size this allocates nothing.
        buffer.setSize (buffer.getNumChannels(), blockSize);
    }

    for (int i = audioInputs.size(); --i >= 0;)
    {
        auto& buffer = audioInputs.getUnchecked (i)->getBuffer();
        buffer.setSize (buffer.getNumChannels(), blockSize);
        // The counters must be cleared before any upstream node pushes into this input in the
        // block. Otherwise the silence step in renderNode would wipe samples that were already
        // pushed.
        buffer.clearCounters();
    }

    for (int i = midiInputs.size(); --i >= 0;)
        midiInputs.getUnchecked (i)->clearCounters();

    for (int i = audioOutputs.size(); --i >= 0;)
        audioOutputs.getUnchecked (i)->getBuffer().clearCounters();

    for (int i = midiOutputs.size(); --i >= 0;)
        midiOutputs.getUnchecked (i)->clearCounters();

    RoutingNode::prepareForRender (blockSize);
}

void AudioNode::allocateStorage (int maximumBlockSize)
{
    // Sizes every port for the longest block once, so later per-block setSize calls only shrink
    // the length.
    for (auto* port : audioOutputs)
        port->getBuffer().setSize (port->getNumChannels(), maximumBlockSize);
    for (auto* port : audioInputs)
        port->getBuffer().setSize (port->getNumChannels(), maximumBlockSize);
    // Example: a maximum block of 512 samples reserves 512 * 16 = 8192 bytes per MIDI port.
    for (auto* port : midiInputs)
        port->reserve (maximumBlockSize * midiBytesPerSample);
    for (auto* port : midiOutputs)
        port->reserve (maximumBlockSize * midiBytesPerSample);
}

void AudioNode::renderNode()
{
    // Silence for every live input channel nobody wrote in this block. Records beyond the
    // channel count may still point at a client's samples from an earlier block: left alone.
    for (int i = audioInputs.size(); --i >= 0;)
    {
        auto& buffer = audioInputs.getUnchecked (i)->getBuffer();
        for (int c = buffer.getNumChannels(); --c >= 0;)
        {
            auto* record = buffer.getRecord (c);
            // Only channels below the channel count are visited. A record with no data or length 0
            // is skipped.
            if (! record->isWritten() && record->length > 0 && record->data != nullptr)
                juce::FloatVectorOperations::clear (record->data, record->length);
        }
    }

    for (int i = midiInputs.size(); --i >= 0;)
    {
        auto* port = midiInputs.getUnchecked (i);
        // An input that no connection reached still holds the previous block's events, so it is
        // emptied.
        if (! port->isWritten())
            port->getBuffer().clear();
    }

    processBlock();

    // Pushing raises the destination records' write counters, so the downstream node's silence
    // step leaves those channels alone.
    for (int i = audioOutputs.size(); --i >= 0;)
        audioOutputs.getUnchecked (i)->pushToConnections();

    for (int i = midiOutputs.size(); --i >= 0;)
    {
        auto* port = midiOutputs.getUnchecked (i);
        for (int c = port->getNumConnections(); --c >= 0;)
            port->getConnection (c)->push();
    }

    finishRender();
}

int AudioNode::getTotalLatency() const
{
    // Example: A (64 samples) feeds B (32), which feeds C (0). C's total is 0 + 32 + 64 = 96.
    // Every port and connection upstream is walked again on each call.
    int longest = 0;
    const auto& inputList = getInputs();
    for (int p = inputList.size(); --p >= 0;)
    {
        auto* port = inputList.getPort (p);
        for (int c = port->getNumConnections(); --c >= 0;)
            if (auto* source = dynamic_cast<AudioNode*> (port->getConnection (c)->getSourceNode()))
                longest = juce::jmax (longest, source->getTotalLatency());
    }

    return getLatency() + longest;
}

void AudioNode::compensateLatency()
{
    // Only direct sources are compensated; their own sources are not visited.
    for (int p = audioInputs.size(); --p >= 0;)
    {
        auto* port = audioInputs.getUnchecked (p);
        for (int c = port->getNumConnections(); --c >= 0;)
            if (auto* source = dynamic_cast<AudioNode*> (port->getConnection (c)->getSourceNode()))
                source->compensateOutputLatencies();
    }
}

void AudioNode::compensateOutputLatencies()
{
    auto latencyOf = [] (AudioConnection* c)
    {
        auto* node = dynamic_cast<AudioNode*> (c->getDestinationNode());
        return node != nullptr ? node->getLatency() : 0;
    };

    // Example: one output feeds nodes with latencies 64 and 0. The connection to the 0 node gets a
    // delay of 64 and the other gets 0, so both branches come out aligned. The delay goes to every
    // cell of a connection's matrix.
    int slowest = 0;
    for (int p = audioOutputs.size(); --p >= 0;)
    {
        auto* port = audioOutputs.getUnchecked (p);
        for (int c = port->getNumConnections(); --c >= 0;)
            slowest = juce::jmax (slowest, latencyOf (port->getTypedConnection (c)));
    }

    for (int p = audioOutputs.size(); --p >= 0;)
    {
        auto* port = audioOutputs.getUnchecked (p);
        for (int c = port->getNumConnections(); --c >= 0;)
        {
            auto* connection = port->getTypedConnection (c);
            connection->getMatrix().setDelay (slowest - latencyOf (connection));
        }
    }
}

void AudioNode::refreshAudioConnections (int)
{
    // Refreshing both sides keeps every matrix in step with channel counts that changed on either
    // end.
    for (int p = audioInputs.size(); --p >= 0;)
        for (int c = audioInputs.getUnchecked (p)->getNumConnections(); --c >= 0;)
            audioInputs.getUnchecked (p)->getConnection (c)->refresh();

    for (int p = audioOutputs.size(); --p >= 0;)
        for (int c = audioOutputs.getUnchecked (p)->getNumConnections(); --c >= 0;)
            audioOutputs.getUnchecked (p)->getConnection (c)->refresh();
}
} // namespace vesk
