#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

// What a host hears of a processor through JUCE's processor listeners: every change report and
// the number of parameter changes.
struct HostDisplayRecorder : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++parameterChanges; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override { changes.push_back (details); }

    std::vector<ChangeDetails> changes;
    int parameterChanges = 0;
};
