/*
 * Answers JUCE's processor queries with fixed values and does no audio work itself. Host parameter
 * calls go by index to pluginParameters, and an index outside the list reads as a missing
 * parameter. Saving wraps createStateXml's element in JUCE's binary XML. Restoring parses the
 * host's block through readStateBlock and hands the element to restoreStateFromXml. Both XML hooks
 * are virtual, and their defaults here produce and apply nothing. Program calls report no
 * programs.
 */
#include "frame/AudioProcessorLight.h"

#include "framework/objects/BoundedFile.h"
#include "framework/objects/WholeXml.h"

namespace vesk
{
namespace
{
juce::String channelName (const char* prefix, int index)
{
    // Channels are named in stereo pairs: index 0 gives "In 1 L", 1 gives "In 1 R" and 2 gives "In
    // 2 L".
    return juce::String (prefix) + " " + juce::String (index / 2 + 1) + " " + ((index % 2) == 0 ? "L" : "R");
}

// A state in JUCE's binary XML form, read through the plug-in's one XML reader, without text beside
// its elements; null, with the reason reported, when it is refused.
std::unique_ptr<juce::XmlElement> readStateBlock (const void* data, int sizeInBytes)
{
    juce::String why;
    // A negative size is taken as zero before the conversion to size_t.
    auto state = parseBinaryXml (data, (size_t) juce::jmax (0, sizeInBytes), &why);
    if (state == nullptr)
        reportIgnored ("the host's state", why);
    else
        dropTextBesideElements (*state);
    return state;
}
} // namespace

AudioProcessorLight::AudioProcessorLight()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    pluginParameters.setName ("pluginParameters");
}

AudioProcessorLight::~AudioProcessorLight() = default;

const juce::String AudioProcessorLight::getName() const { return "unnamed"; }
void AudioProcessorLight::prepareToPlay (double, int) {}
void AudioProcessorLight::releaseResources() {}
void AudioProcessorLight::processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) {}

bool AudioProcessorLight::isBusesLayoutSupported (const BusesLayout& layout) const
{
    // Only a layout with the main input disabled and a stereo main output is accepted.
    return layout.getMainInputChannelSet().isDisabled()
        && layout.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

const juce::String AudioProcessorLight::getInputChannelName (int channelIndex) const { return channelName ("In", channelIndex); }
const juce::String AudioProcessorLight::getOutputChannelName (int channelIndex) const { return channelName ("Out", channelIndex); }
bool AudioProcessorLight::isInputChannelStereoPair (int) const { return true; }
bool AudioProcessorLight::isOutputChannelStereoPair (int) const { return true; }
bool AudioProcessorLight::silenceInProducesSilenceOut() const { return false; }
double AudioProcessorLight::getTailLengthSeconds() const { return 0.0; }

// An instrument played through MIDI: without MIDI input a host (the Standalone above all) would
// send it none.
bool AudioProcessorLight::acceptsMidi() const { return true; }
bool AudioProcessorLight::producesMidi() const { return false; }

juce::AudioProcessorEditor* AudioProcessorLight::createEditor() { return nullptr; }
bool AudioProcessorLight::hasEditor() const { return false; }

Parameter* AudioProcessorLight::getHostParameter (int index)
{
    return pluginParameters.getParameter (index);
}

int AudioProcessorLight::getNumParameters() { return pluginParameters.getNumParameters(); }

const juce::String AudioProcessorLight::getParameterName (int index)
{
    return pluginParameters.getParameterName (index);
}

float AudioProcessorLight::getParameter (int index)
{
    auto* p = getHostParameter (index);
    // A missing parameter reads as 0, and its text as empty.
    return p != nullptr ? (float) p->getNormalisedValue() : 0.0f;
}

const juce::String AudioProcessorLight::getParameterText (int index)
{
    auto* p = getHostParameter (index);
    return p != nullptr ? p->getText() : juce::String();
}

void AudioProcessorLight::setParameter (int index, float newValue)
{
    if (auto* p = getHostParameter (index))
        p->setNormalisedValue (nullptr, true, (double) newValue);
}

int AudioProcessorLight::getNumPrograms() { return 0; }
int AudioProcessorLight::getCurrentProgram() { return 0; }
void AudioProcessorLight::setCurrentProgram (int) {}
const juce::String AudioProcessorLight::getProgramName (int index) { return "getProgramName(" + juce::String (index) + ")"; }
void AudioProcessorLight::changeProgramName (int, const juce::String&) {}

void AudioProcessorLight::getStateInformation (juce::MemoryBlock& destData)
{
    if (auto state = createStateXml())
        copyXmlToBinary (*state, destData);
}

void AudioProcessorLight::getCurrentProgramStateInformation (juce::MemoryBlock& destData)
{
    // Per-program state calls reuse the whole-plugin state in both directions.
    getStateInformation (destData);
}

void AudioProcessorLight::setStateInformation (const void* data, int sizeInBytes)
{
    if (auto state = readStateBlock (data, sizeInBytes))
        restoreStateFromXml (*state);
}

void AudioProcessorLight::setCurrentProgramStateInformation (const void* data, int sizeInBytes)
{
    setStateInformation (data, sizeInBytes);
}

// Returns false for every index unless a subclass overrides it.
bool AudioProcessorLight::isParameterFlagClear (int) { return false; }
void AudioProcessorLight::restoreStateFromXml (juce::XmlElement&) {}
std::unique_ptr<juce::XmlElement> AudioProcessorLight::createStateXml() { return nullptr; }
} // namespace vesk
