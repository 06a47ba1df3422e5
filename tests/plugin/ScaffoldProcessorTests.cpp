/*
 * Checks that the plugin's entry point builds an instrument with no inputs, two outputs and MIDI
 * input, and that a processed block comes back silent with its MIDI consumed.
 */
#include <gtest/gtest.h>

#include "plugin/ScaffoldProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

TEST (PluginEntry, CreatesASilentStereoInstrument)
{
    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    ASSERT_NE (processor, nullptr);
    EXPECT_EQ (processor->getTotalNumInputChannels(), 0);
    EXPECT_EQ (processor->getTotalNumOutputChannels(), 2);
    EXPECT_TRUE (processor->acceptsMidi());

    processor->prepareToPlay (48000.0, 64);
    juce::AudioBuffer<float> buffer (2, 64);
    // Filling each channel with 0.5 first means a magnitude of zero afterwards shows the processor
    // cleared the output rather than left it.
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.5f, 64);
    juce::MidiBuffer midi;
    // One controller event at sample 3, so an empty buffer afterwards shows the processor removed
    // it.
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 64), 3);
    processor->processBlock (buffer, midi);

    EXPECT_EQ (buffer.getMagnitude (0, 64), 0.0f);
    EXPECT_TRUE (midi.isEmpty());
}
