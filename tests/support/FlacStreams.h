#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

// FLAC streams of 16-bit samples made by libFLAC's encoder with the block sizes asked for, which
// JUCE's writer does not let one choose.
namespace flac_streams
{
// The audio in blocks of blockSize frames (16 to 65,535), the last one shorter.
juce::MemoryBlock encode (const juce::AudioBuffer<float>& audio, int blockSize);

// The audio in blocks whose sizes are taken from the list in turn: a stream of variable block
// size, each frame numbered by its first sample.
juce::MemoryBlock encodeVariable (const juce::AudioBuffer<float>& audio, const std::vector<int>& blockSizes);
} // namespace flac_streams
