#pragma once

#include "instrument/sample/SampleFileCheck.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>

namespace vesk
{
// The one road by which the instrument reads sample files. It opens only regular files, and
// only those whose layout our own check (checkSampleFile) takes: the decoder is chosen by what
// the file holds, and reads a view of it that holds the header we checked and the sound, cut to
// what the file holds; its metadata is never read (and the WAV and AIFF decoders' patches in
// cmake/patches pass over metadata chunks unread besides). A file refused is reported in one
// line to the log saying why. Float samples that are NaN or infinite read as 0, and the others
// are clipped to +-maxSampleMagnitude, so that a damaged file can never put a non-finite or
// absurdly large value into the engine's window or the overview.
//
// Integer samples of 1 to 32 bits read at one scale, whatever their size: a 12-bit sample's full
// scale reads as a 16-bit one's does, and the padding below a sample in the whole bytes that
// hold it (a WAV's block, an extensible WAV's valid bits) is left out. bitsPerSample is the
// sample's own size.
//
// The channels are read in WAV's order whatever the format's own (the front left and right first,
// then the centre, the low-frequency channel, the backs and the sides), so that the first two are
// the front left and right the instrument plays.
//
// A file cut short or never finished reads as the whole frames it holds, and the log says so in
// one line, once for each check of it.
//
// A compressed file's real end shows only when decoding reaches it: hasReachedEndOfData tells a
// reader going through the file that the decoder found no more data, so frames asked for past
// that point read as silence that isn't in the file.
class SampleFileReader : public juce::AudioFormatReader
{
public:
    // The bound on float samples: 256, about +48 dB over full scale. A real recording's
    // headroom is a small part of that (float files from a mix or a render rarely go past
    // +24 dB), while the instrument's output stays within a few thousand, a range every host
    // and the next plug-in take, however large the values the file holds.
    static constexpr float maxSampleMagnitude = 256.0f;

    // A reader on the file, or null when the path is not a regular file or the file is not
    // read. A regular file that is refused (its layout is outside the bounds or damaged, it is
    // of no format read here, it can't be opened) is reported in one line to the log saying why.
    static std::unique_ptr<SampleFileReader> open (const juce::File& file);

    // Why the file would not be read, as a log line says it (also for what is not a regular
    // file); empty when it would be. Nothing is reported.
    static juce::String whyNotRead (const juce::File& file);

    bool readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

    // Whether the decoder, since the reader was opened, looked for more of the file and found
    // its end.
    bool hasReachedEndOfData() const noexcept;

    // The most channels of a layout whose order differs from WAV's.
    static constexpr int maxReorderedChannels = 8;

private:
    SampleFileReader (std::unique_ptr<juce::AudioFormatReader> decoder, const SampleLayout& layout);
    static std::unique_ptr<SampleFileReader> open (const juce::File& file, juce::String& whyNot, bool sayCutShort);

    std::unique_ptr<juce::AudioFormatReader> decoder;
    // The decoder's channel for each channel read, or null where they are the same.
    const int* decoderChannelOf = nullptr;
    // The bits of the decoder's samples that are the sample's: a sample of fewer bits than
    // the whole bytes that hold it reads without the bits below it.
    const juce::uint32 sampleMask;
    const std::atomic<bool>* dataEnded = nullptr; // in the decoder's stream
};
} // namespace vesk
