#pragma once

#include "frame/VeskFrame.h"
#include "frame/routing/AudioPort.h"
#include "frame/routing/AudioRoutingWeb.h"
#include "frame/routing/MidiPort.h"

namespace vesk
{
// The processor handed to the host: a frame with a routing web and four endpoints through which
// host audio and MIDI meet the web's ports. Its processBlock is the audio road: once per block
// it prepares the web, hands the host's MIDI to the MIDI input endpoint, points the audio input
// endpoint at the host's channels, renders the web, hands MIDI back (or clears it), and copies
// the audio output endpoint's written channels into the host's buffer, clearing the others.
// A block longer than the size given to prepareToPlay is rendered in slices of that size, so
// the audio thread never allocates.
//
// An endpoint counts as set only while its port lives.
class VeskStudioFrame : public VeskFrame
{
public:
    VeskStudioFrame();
    ~VeskStudioFrame() override;

    // The port whose written channels go to the host; its node becomes the web's output node.
    // The render list is rebuilt at the next prepareToPlay.
    void setAudioOutputPort (AudioPort* port);

    // The port that receives the host's MIDI every block; null empties the endpoint.
    void setMidiInputPort (MidiPort* port);

    // The port whose channels are pointed at the host's channels every block; null empties it.
    void setAudioInputPort (AudioPort* port);

    // The port whose MIDI is handed to the host every block; null empties it.
    void setMidiOutputPort (MidiPort* port);

    AudioRoutingWeb& getWeb() noexcept { return web; }

    void prepareToPlay (double sampleRate, int blockSize) override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using VeskFrame::processBlock;

private:
    // Renders frames start .. start + numSamples of the host buffer: the web renders that many
    // frames with `midi` in the MIDI input port, and the output endpoint's written channels are
    // copied to the same frames of the host buffer (the others cleared there).
    void renderSlice (juce::AudioBuffer<float>& buffer, int start, int numSamples, juce::MidiBuffer& midi);

    AudioRoutingWeb web;
    juce::WeakReference<AudioPort> audioInput;
    juce::WeakReference<AudioPort> audioOutput;
    juce::WeakReference<MidiPort> midiInput;
    juce::WeakReference<MidiPort> midiOutput;

    // The block size given to prepareToPlay; longer host blocks are rendered in slices of it,
    // with the host's MIDI parked in hostMidi and each slice's share copied into sliceMidi.
    int sliceSize = 0;
    juce::MidiBuffer hostMidi, sliceMidi;

    JUCE_DECLARE_NON_COPYABLE (VeskStudioFrame)
};
} // namespace vesk
