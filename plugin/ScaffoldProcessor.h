#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Temporary stand-in for the real processor: a silent stereo instrument that takes MIDI and
// keeps a small state, so that every plug-in format and the hosting tests exist from the start.
// It goes away once the product is built on the studio frame.
class TemporaryScaffoldProcessor final : public juce::AudioProcessor
{
public:
    TemporaryScaffoldProcessor();

    const juce::String getName() const override { return "Quelix"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    bool isBusesLayoutSupported (const BusesLayout&) const override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;

    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }

    bool hasEditor() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock&) override;
    void setStateInformation (const void*, int) override;

    int getBlocksProcessed() const noexcept { return blocksProcessed; }

private:
    int blocksProcessed = 0;
    juce::String note;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TemporaryScaffoldProcessor)
};
