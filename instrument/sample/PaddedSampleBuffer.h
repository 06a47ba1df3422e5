#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace vesk
{
// Samples with a zeroed margin before and after every channel: the view's indices -margin to
// numFrames + margin - 1 are valid memory, and the margins read as zero.
class PaddedSampleBuffer
{
public:
    PaddedSampleBuffer (int numChannels, int numFrames, int margin);

    juce::AudioBuffer<float>& getView() { return view; }
    const juce::AudioBuffer<float>& getView() const { return view; }
    int getMargin() const { return margin; }

private:
    juce::AudioBuffer<float> view { 1, 0 };
    juce::AudioBuffer<float> storage;
    int margin;
    juce::HeapBlock<float*> channelPointers;

    JUCE_DECLARE_NON_COPYABLE (PaddedSampleBuffer)
};
} // namespace vesk
