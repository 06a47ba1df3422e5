#include "frame/VeskStudioFrame.h"

#include "frame/routing/AudioNode.h"

namespace vesk
{
VeskStudioFrame::VeskStudioFrame()
    : web (nullptr)
{
}

VeskStudioFrame::~VeskStudioFrame() = default;

void VeskStudioFrame::setAudioOutputPort (AudioPort* port)
{
    jassert (port != nullptr);
    audioOutput = port;
    web.setOutputNode (port != nullptr ? port->getOwnerAudioNode() : nullptr);
}

void VeskStudioFrame::setMidiInputPort (MidiPort* port) { midiInput = port; }
void VeskStudioFrame::setAudioInputPort (AudioPort* port) { audioInput = port; }
void VeskStudioFrame::setMidiOutputPort (MidiPort* port) { midiOutput = port; }

void VeskStudioFrame::prepareToPlay (double sampleRate, int blockSize)
{
    VeskFrame::prepareToPlay (sampleRate, blockSize);
    web.rebuildRenderList();
    web.prepareToRender (blockSize);
    sliceSize = juce::jmax (0, blockSize);

    // A longer block is rendered in slices of this size; each slice's MIDI is copied into a
    // buffer with room for a short message at every frame of a slice.
    sliceMidi.ensureSize ((size_t) juce::jmax (sliceSize, 256) * 16);
    hostMidi.ensureSize ((size_t) juce::jmax (sliceSize, 256) * 16);

    // The input endpoint's records point at the host's channels; their own storage is sized
    // here so that a block never allocates it.
    if (auto* port = audioInput.get())
        port->getBuffer().setSize (getInputChannelCount(), blockSize);
}

void VeskStudioFrame::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const int numSamples = buffer.getNumSamples();

    // Bypassed: the host hears silence rather than whatever its buffer held; its MIDI stays.
    if (isBypassed())
    {
        buffer.clear();
        return;
    }

    const juce::ScopedNoDenormals noDenormals;
    const juce::ScopedLock sl (getLock());

    if (sliceSize <= 0 || numSamples <= sliceSize)
    {
        renderSlice (buffer, 0, numSamples, midi);

        if (auto* port = midiOutput.get())
            midi.swapWith (port->getBuffer());
        else
            midi.clear();

        return;
    }

    // A host may send more frames than it announced in prepareToPlay. The nodes' storage holds
    // only the announced size, and growing it here would allocate on the audio thread, so the
    // block is rendered in slices of that size, each with its own share of the MIDI (moved to
    // the slice's time).
    hostMidi.swapWith (midi);
    midi.clear();

    for (int start = 0; start < numSamples; start += sliceSize)
    {
        const int length = juce::jmin (sliceSize, numSamples - start);
        sliceMidi.clear();
        sliceMidi.addEvents (hostMidi, start, length, -start);
        renderSlice (buffer, start, length, sliceMidi);

        if (auto* port = midiOutput.get())
        {
            midi.addEvents (port->getBuffer(), 0, -1, start);
            port->getBuffer().clear();
        }
    }

    hostMidi.clear();
}

void VeskStudioFrame::renderSlice (juce::AudioBuffer<float>& buffer, int start, int numSamples, juce::MidiBuffer& midi)
{
    web.prepareBlock (numSamples);

    // The port holds the slice's MIDI while the web renders; its own storage comes back to it
    // afterwards, so neither the port nor the caller's buffer changes storage from block to block.
    auto* midiPort = midiInput.get();
    if (midiPort != nullptr)
    {
        midiPort->getBuffer().swapWith (midi);
        midiPort->raiseWriteCounter();
    }

    const int hostChannels = buffer.getNumChannels();

    if (auto* port = audioInput.get(); port != nullptr && hostChannels > 0)
    {
        auto& portBuffer = port->getBuffer();
        const int channels = getInputChannelCount();
        portBuffer.setSize (channels, numSamples);

        for (int i = channels; --i >= 0;)
            portBuffer.getRecord (i)->pointAt (buffer.getWritePointer (juce::jmin (i, hostChannels - 1), start), numSamples);

        for (int i = portBuffer.getNumRecords(); --i >= 0;)
            ++portBuffer.getRecord (i)->writeCounter;
    }

    web.render();

    if (midiPort != nullptr)
        midiPort->getBuffer().swapWith (midi);

    if (auto* port = audioOutput.get())
    {
        auto& portBuffer = port->getBuffer();
        const int channels = juce::jmin (hostChannels, portBuffer.getNumChannels());

        for (int i = channels; --i >= 0;)
        {
            const auto* record = portBuffer.getRecord (i);

            // A channel whose storage is shorter than the block (its node did not render this
            // block) is copied only as far as it holds samples.
            const int available = record->isWritten() && record->data != nullptr ? juce::jmin (numSamples, record->length) : 0;

            if (available > 0)
                buffer.copyFrom (i, start, record->data, available);

            if (available < numSamples)
                buffer.clear (i, start + available, numSamples - available);
        }
    }
}
} // namespace vesk
