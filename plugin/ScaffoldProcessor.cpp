/*
 * A silent stereo processor with no inputs that takes MIDI. Each block clears its audio and MIDI
 * and is counted. Its state is one note string, saved and restored as binary XML under the root
 * "scaffold".
 */
#include "plugin/ScaffoldProcessor.h"

TemporaryScaffoldProcessor::TemporaryScaffoldProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
}

bool TemporaryScaffoldProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // Only one layout passes: no input buses and exactly one stereo output bus, so mono or extra
    // buses are refused.
    return layouts.inputBuses.isEmpty()
        && layouts.outputBuses.size() == 1
        && layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

void TemporaryScaffoldProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    buffer.clear();
    midi.clear();
    ++blocksProcessed;
}

void TemporaryScaffoldProcessor::getStateInformation (juce::MemoryBlock& block)
{
    juce::XmlElement state ("scaffold");
    state.setAttribute ("note", note);
    copyXmlToBinary (state, block);
}

void TemporaryScaffoldProcessor::setStateInformation (const void* data, int size)
{
    // Data that does not decode, or whose root is not "scaffold", leaves note unchanged; a missing
    // attribute empties it.
    if (auto xml = getXmlFromBinary (data, size))
        if (xml->hasTagName ("scaffold"))
            note = xml->getStringAttribute ("note");
}
