#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace vesk
{
// The peak cache beside an audio file: the same name with the extension "wpk", holding a
// 16-bit PCM WAV at the audio's sample rate and channel count whose frames are the min/max
// pairs of the audio's 256-frame blocks. Its INFO chunk marks it as a peak cache and names the
// audio file it was made for (name, size, modification time), so that a cache is told apart
// from a user's file of that name, and from the cache of another file of the same stem.
class PeakCacheFile
{
public:
    explicit PeakCacheFile (const juce::File& audioFile);

    const juce::File& getFile() const { return cacheFile; }

    // Reads a valid cache into peaks and answers true. Valid means: a peak cache made for the
    // audio file as it is now, with the peaks' channel count and length, in 16-bit samples.
    // Otherwise peaks are left as they were.
    bool read (juce::AudioBuffer<float>& peaks) const;

    // Reads a valid cache of numChannels channels that covers at most maxFrames audio frames
    // into peaks, sized to it, and answers the audio frames it covers; -1 (peaks as they were)
    // when there is none.
    juce::int64 read (juce::AudioBuffer<float>& peaks, int numChannels, juce::int64 maxFrames) const;

    // Removes what writes of this cache cut off left beside it (a crash while one was written
    // left an empty hidden file, or the start of a cache): the hidden temporary files named for
    // it that hold nothing, or the start of a cache. Answers how many were removed.
    int removeLeftovers() const;

    // Whether a cache may be written: no file of that name exists, or the one there is a peak
    // cache (perhaps a stale one, or another file's). Anything else of that name is not ours
    // and is left alone.
    bool mayWrite() const;

    // Writes the peaks of audioFrames frames of audio (-1: as many as the peaks cover) as the
    // cache, replacing an old one. The file is written under a temporary name and renamed into
    // place, so a reader never sees half a cache. Answers whether the cache was written.
    bool write (const juce::AudioBuffer<float>& peaks, double sampleRate, juce::int64 audioFrames = -1) const;

private:
    std::unique_ptr<juce::AudioFormatReader> openCache() const;
    // What the cache records of the audio file it was made for.
    juce::String describeAudioFile() const;

    juce::File audioFile;
    juce::File cacheFile;
};
} // namespace vesk
