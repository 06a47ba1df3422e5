#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <functional>

namespace vesk
{
// Computes the waveform peaks of audio: the minimum and maximum of every block of 256 frames
// of every channel. Peak frame 2k of a channel holds block k's minimum, 2k + 1 its maximum.
class PeakScanner
{
public:
    static constexpr int framesPerBlock = 256;

    // Frames read per step: many blocks at once, so that decoding runs in large reads while
    // the whole file is never held in memory.
    static constexpr int framesPerRead = 64 * framesPerBlock;

    // Counters that a painting thread reads while a scan fills the peaks: peak frames below
    // columnsDone are filled.
    struct Progress
    {
        std::atomic<juce::int64> framesDone { 0 };
        std::atomic<juce::int64> columnsDone { 0 };
    };

    // ceil (numFrames / 256), computed in 64-bit integers.
    static juce::int64 getNumBlocks (juce::int64 numFrames);

    // The number of peak frames for an audio length: two per block.
    static juce::int64 getNumPeakFrames (juce::int64 numFrames) { return 2 * getNumBlocks (numFrames); }

    // Scans the reader's audio into peaks, which must have 2 x blocks frames and the reader's
    // channel count. Progress is published block by block. shouldStop is asked before every
    // block; a stop leaves the peaks filled so far. Answers true when every block was scanned.
    static bool scan (juce::AudioFormatReader& reader, juce::AudioBuffer<float>& peaks,
                      Progress& progress, const std::function<bool()>& shouldStop);

    // Where a scan puts its peaks when the length of the audio is known only once it has been
    // read: asked before each read's peaks are stored for a buffer with room for the given
    // number of peak frames that holds the peaks stored so far, or null to give up.
    using Room = std::function<juce::AudioBuffer<float>* (juce::int64 peakFramesNeeded)>;

    // The same into buffers that room provides. A reader of a sample file that finds the end
    // of its data before the length its header claims ends the scan there, the silence it
    // reads past that point left out; progress.framesDone then holds the frames really read.
    static bool scan (juce::AudioFormatReader& reader, const Room& room,
                      Progress& progress, const std::function<bool()>& shouldStop);

    // The same over samples in memory: frames 0 to numFrames - 1 of source.
    static bool scan (const juce::AudioBuffer<float>& source, int numFrames, juce::AudioBuffer<float>& peaks,
                      Progress& progress, const std::function<bool()>& shouldStop);
};
} // namespace vesk
