#pragma once

#include "frame/routing/AlignedBuffer.h"
#include "frame/routing/MultiClientAudioSampleBuffer.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace vesk
{
// The buffer of a node that processes oversampled: the node's channels plus the oversampling
// factor, two work buffers and the per-channel filter states of the up and down converters.
class OverSampledBuffer : public MultiClientAudioSampleBuffer<float>
{
public:
    struct FilterState
    {
        explicit FilterState (int numElements) : state (numElements) {}
        AlignedBuffer state;
    };

    OverSampledBuffer() = default;
    ~OverSampledBuffer() override = default;

    int getFactor() const noexcept { return factor; }
    void setFactor (int newFactor) noexcept { factor = juce::jmax (1, newFactor); }

    juce::AudioBuffer<float>& getWorkBuffer (int index) noexcept { return index == 0 ? workA : workB; }
    juce::OwnedArray<FilterState>& getUpFilterStates() noexcept { return upStates; }
    juce::OwnedArray<FilterState>& getDownFilterStates() noexcept { return downStates; }

private:
    int factor = 1;
    juce::AudioBuffer<float> workA { 1, 0 };
    juce::AudioBuffer<float> workB { 1, 0 };
    juce::OwnedArray<FilterState> upStates;
    juce::OwnedArray<FilterState> downStates;
};
} // namespace vesk
