#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>

namespace vesk
{
// The one road by which the instrument reads sample files. It opens only regular files
// through the process-wide format manager and reads through the decoder it finds, with these
// differences: an AIFF whose sound data is missing or runs past the end of the file is refused
// before a decoder sees it, and so is a WAV or AIFF whose sample size the decoder doesn't convert
// (it would leave the caller's buffer unwritten), each with a line in the log. Float samples that
// are NaN or infinite read as 0, and the others are clipped to +-maxSampleMagnitude, so that a
// damaged file can never put a non-finite or absurdly large value into the engine's window or
// the overview.
//
// A sample's metadata is never read: the WAV and AIFF decoders pass over every metadata chunk
// unread (their patches in cmake/patches), so no chunk of any size or depth can crash, stall or
// flood the loading of the sound.
//
// A header may claim more frames than the file holds. A WAV's length is cut to what its data
// chunk's bytes can hold. A compressed file's real end shows only when decoding reaches it:
// hasReachedEndOfData tells a reader going through the file that the decoder found no more
// data, so frames asked for past that point read as silence that isn't in the file.
class SampleFileReader : public juce::AudioFormatReader
{
public:
    // The bound on float samples: 256, about +48 dB over full scale. A real recording's
    // headroom is a small part of that (float files from a mix or a render rarely go past
    // +24 dB), while the instrument's output stays within a few thousand, a range every host
    // and the next plug-in take, however large the values the file holds.
    static constexpr float maxSampleMagnitude = 256.0f;

    // A reader on the file, or null when the path is not a regular file or no format reads it.
    // A regular file that is refused (no format claims its name, it can't be opened, or the
    // decoder of the format that claims it opens nothing on it) is reported in one line to the
    // log saying why.
    static std::unique_ptr<SampleFileReader> open (const juce::File& file);

    bool readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

    // Whether the decoder, since the reader was opened, looked for more of the file and found
    // its end.
    bool hasReachedEndOfData() const noexcept;

private:
    explicit SampleFileReader (std::unique_ptr<juce::AudioFormatReader> decoder);
    void limitToData (const juce::File& file);

    std::unique_ptr<juce::AudioFormatReader> decoder;
    const std::atomic<bool>* dataEnded = nullptr; // in the decoder's stream
};
} // namespace vesk
