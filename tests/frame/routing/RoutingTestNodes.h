/*
 * Test support for routing code: TestAudioNode, a node whose processBlock counts each render and
 * either runs a test's callback or passes audio and MIDI through; TestWiring, which owns the
 * connections a test makes and rebuilds both nodes' lists after each one; and namesOf, for
 * comparing node lists by name.
 */
#pragma once

#include "frame/routing/AudioConnection.h"
#include "frame/routing/AudioNode.h"
#include "frame/routing/AudioRoutingWeb.h"
#include "frame/routing/MidiConnection.h"

#include <functional>
#include <memory>
#include <vector>

namespace vesk::testing
{
// A processing node for tests: a chosen number of audio and MIDI ports of each direction, a
// processBlock that copies audio input 0 to output 0 (or writes a constant when it has no
// input), forwards MIDI input 0 to MIDI output 0, and reports every render to a callback.
class TestAudioNode : public AudioNode
{
public:
    struct Ports
    {
        // How many ports of each kind and direction the node gets.
        int audioIn, audioOut, midiIn, midiOut;
    };

    explicit TestAudioNode (const juce::String& name, Ports p = Ports { 1, 1, 0, 0 })
        : AudioNode (juce::Uuid())
    {
        setName (name);
        // Each port is built on the node's input or output list, owned by the node's vectors and
        // registered with the node, audio before MIDI.
        for (int i = 0; i < p.audioIn; ++i)
            addAudioInput (ownedAudio.emplace_back (std::make_unique<AudioPort> (getInputs(), NodePort::input)).get());
        for (int i = 0; i < p.midiIn; ++i)
            addMidiInput (ownedMidi.emplace_back (std::make_unique<MidiPort> (getInputs(), NodePort::input)).get());
        for (int i = 0; i < p.audioOut; ++i)
            addAudioOutput (ownedAudio.emplace_back (std::make_unique<AudioPort> (getOutputs(), NodePort::output)).get());
        for (int i = 0; i < p.midiOut; ++i)
            addMidiOutput (ownedMidi.emplace_back (std::make_unique<MidiPort> (getOutputs(), NodePort::output)).get());
    }

    ~TestAudioNode() override
    {
        // Ports go before the node's lists.
        ownedAudio.clear();
        ownedMidi.clear();
    }

    // Indexes without a bounds check, so a test must ask only for ports it created.
    AudioPort& audioIn (int i = 0) { return *audioInputs[i]; }
    AudioPort& audioOut (int i = 0) { return *audioOutputs[i]; }
    MidiPort& midiIn (int i = 0) { return *midiInputs[i]; }
    MidiPort& midiOut (int i = 0) { return *midiOutputs[i]; }

    void processBlock() override
    {
        ++renderCount;
        if (onProcess)
            onProcess (*this);
        else
            passThrough();
    }

    void passThrough()
    {
        if (audioOutputs.isEmpty())
            return;

        auto& out = audioOut().getBuffer();
        for (int c = 0; c < out.getNumChannels(); ++c)
        {
            auto* record = out.getRecord (c);
            // A channel is copied only while the input has it; otherwise it is filled with
            // constant, which is how source nodes produce signal.
            if (! audioInputs.isEmpty() && c < audioIn().getBuffer().getNumChannels())
                juce::FloatVectorOperations::copy (record->data, audioIn().getBuffer().getRecord (c)->data, record->length);
            else
                juce::FloatVectorOperations::fill (record->data, constant, record->length);
            // Marks each channel written, so code that silences unwritten buffers keeps this data.
            ++record->writeCounter;
        }

        if (! midiInputs.isEmpty() && ! midiOutputs.isEmpty())
        {
            midiOut().getBuffer().clear();
            // Copies the whole input buffer (numSamples -1) at no time offset, after clearing the
            // output so events don't pile up across blocks.
            midiOut().getBuffer().addEvents (midiIn().getBuffer(), 0, -1, 0);
            midiOut().raiseWriteCounter();
        }
    }

    int getLatency() const override { return latency; }

    int renderCount = 0;
    int latency = 0;
    float constant = 1.0f;
    std::function<void (TestAudioNode&)> onProcess;

private:
    std::vector<std::unique_ptr<AudioPort>> ownedAudio;
    std::vector<std::unique_ptr<MidiPort>> ownedMidi;
};

// Connections made by a test, owned by it, with the node lists rebuilt afterwards.
struct TestWiring
{
    std::vector<std::unique_ptr<NodeConnection>> connections;

    // out and in pick the port indexes on the source and destination nodes.
    bool audio (TestAudioNode& from, TestAudioNode& to, int out = 0, int in = 0)
    {
        auto c = AudioConnection::connect (from.audioOut (out), to.audioIn (in));
        return keep (std::move (c), from, to);
    }

    bool midi (TestAudioNode& from, TestAudioNode& to)
    {
        auto c = MidiConnection::connect (from.midiOut(), to.midiIn());
        return keep (std::move (c), from, to);
    }

private:
    template <typename C>
    bool keep (std::unique_ptr<C> c, RoutingNode& from, RoutingNode& to)
    {
        // A refused connection comes back null; nothing is kept and the node lists stay as they
        // were.
        if (c == nullptr)
            return false;
        connections.push_back (std::move (c));
        // Rebuilt on both ends so that later cycle and duplicate checks, latency sums and render
        // lists see the new link.
        from.rebuildNodeLists();
        to.rebuildNodeLists();
        return true;
    }
};

// Names in list order, so order assertions compare readable strings.
inline juce::StringArray namesOf (const juce::Array<RoutingNode*>& nodes)
{
    juce::StringArray names;
    for (auto* n : nodes)
        names.add (n->getName());
    return names;
}
} // namespace vesk::testing
