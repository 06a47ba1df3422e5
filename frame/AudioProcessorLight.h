#pragma once

#include "parameters/ParameterList.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace vesk
{
// The layer between JUCE's processor interface and the framework. It gives every host query a
// fixed answer, exposes one ParameterList named "pluginParameters" as the host-visible
// parameters, and routes the host's state calls to two XML operations of its own: the state blob
// is the element of createStateXml in JUCE's binary XML wrapper.
//
// The bus layout is fixed: no audio input, one stereo output; MIDI comes in.
class AudioProcessorLight : public juce::AudioProcessor
{
public:
    AudioProcessorLight();
    ~AudioProcessorLight() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int blockSize) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    bool isBusesLayoutSupported (const BusesLayout& layout) const override;

    const juce::String getInputChannelName (int channelIndex) const override;
    const juce::String getOutputChannelName (int channelIndex) const override;
    bool isInputChannelStereoPair (int index) const override;
    bool isOutputChannelStereoPair (int index) const override;
    bool silenceInProducesSilenceOut() const override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    // The host parameters are those of "pluginParameters"; an index outside the list answers
    // as a missing parameter.
    int getNumParameters() override;
    const juce::String getParameterName (int index) override;
    float getParameter (int index) override;
    const juce::String getParameterText (int index) override;
    void setParameter (int index, float newValue) override;
    using juce::AudioProcessor::getParameterName;
    using juce::AudioProcessor::getParameterText;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    // The state blob is createStateXml's element in JUCE's binary XML form; no element leaves
    // the block as it was.
    void getStateInformation (juce::MemoryBlock& destData) override;
    void getCurrentProgramStateInformation (juce::MemoryBlock& destData) override;

    // A block that parses as JUCE's binary XML, with the whole text its header announces,
    // goes to restoreStateFromXml; anything else (a block cut short too) changes nothing.
    void setStateInformation (const void* data, int sizeInBytes) override;
    void setCurrentProgramStateInformation (const void* data, int sizeInBytes) override;

    // Whether host parameter index may be changed by the host.
    virtual bool isParameterFlagClear (int index);

    // Applies a state element; the element stays the caller's.
    virtual void restoreStateFromXml (juce::XmlElement& state);

    // The whole state as a new element, or null for none.
    virtual std::unique_ptr<juce::XmlElement> createStateXml();

    ParameterList& getPluginParameters() noexcept { return pluginParameters; }

protected:
    // The host parameter at index, or null outside the list.
    Parameter* getHostParameter (int index);

    ParameterList pluginParameters;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioProcessorLight)
};
} // namespace vesk
