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

    web.prepareBlock (numSamples);

    if (auto* port = midiInput.get())
    {
        port->getBuffer().swapWith (midi);
        port->raiseWriteCounter();
    }

    const int hostChannels = buffer.getNumChannels();

    if (auto* port = audioInput.get(); port != nullptr && hostChannels > 0)
    {
        auto& portBuffer = port->getBuffer();
        const int channels = getInputChannelCount();
        portBuffer.setSize (channels, numSamples);

        for (int i = channels; --i >= 0;)
            portBuffer.getRecord (i)->pointAt (buffer.getWritePointer (juce::jmin (i, hostChannels - 1)), numSamples);

        for (int i = portBuffer.getNumRecords(); --i >= 0;)
            ++portBuffer.getRecord (i)->writeCounter;
    }

    web.render();

    if (auto* port = midiOutput.get())
        midi.swapWith (port->getBuffer());
    else
        midi.clear();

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
                buffer.copyFrom (i, 0, record->data, available);

            if (available < numSamples)
                buffer.clear (i, available, numSamples - available);
        }
    }
}
} // namespace vesk
