#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace vesk
{
// The peak cache beside an audio file: the same name with the extension "wpk", holding a
// 16-bit PCM WAV at the audio's sample rate and channel count whose frames are the min/max
// pairs of the audio's 256-frame blocks.
class PeakCacheFile
{
public:
    explicit PeakCacheFile (const juce::File& audioFile);

    const juce::File& getFile() const { return cacheFile; }

    // Reads a valid cache into peaks and answers true. Valid means: a regular file that is a
    // readable WAV with the peaks' channel count and length, and not older than the audio
    // file. Otherwise peaks are left as they were.
    bool read (juce::AudioBuffer<float>& peaks) const;

    // Whether a cache may be written: no file of that name exists, or the one there is a
    // regular file holding a readable WAV (an old or mismatching cache). Anything else of that
    // name is not ours and is left alone.
    bool mayWrite() const;

    // Writes the peaks as the cache, replacing an old one. The file is written under a
    // temporary name and renamed into place, so a reader never sees half a cache. Answers
    // whether the cache was written.
    bool write (const juce::AudioBuffer<float>& peaks, double sampleRate) const;

private:
    std::unique_ptr<juce::AudioFormatReader> openCache() const;

    juce::File audioFile;
    juce::File cacheFile;
};
} // namespace vesk
