#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace vesk
{
// The bounds within which a sample file is read. A file outside them is refused, in one line
// that says which bound it passes, before any decoder sees it.
struct SampleBounds
{
    // The instrument plays a sample's front left and right (a mono sample on both sides), and its
    // overview draws every channel in a band of its own and keeps their peaks in the cache. 64
    // channels hold every layout a recording comes in (surround up to 22.2, ambisonics up to
    // the seventh order, the poly files of multitrack field recorders). A frame of 64 channels of
    // 32-bit samples is 256 bytes: far under the 5,760 bytes that JUCE's WAV and AIFF readers
    // read a turn (a frame wider than that read nothing, for ever), and 64 channels far under
    // the 256 that JUCE's audio writer and its channel sets hold (the peak cache is written with
    // one channel for each channel of the sample).
    static constexpr int maxChannels = 64;

    // The rate plays no part in playing (the frames are played at the host's rate), but it is
    // written into the peak cache, and a rate that is no positive number, or one past what any
    // recorder or audio interface uses (768 kHz), is a damaged header.
    static constexpr double minSampleRate = 1.0;
    static constexpr double maxSampleRate = 768000.0;

    // A sample's frames are counted in an int throughout (13.5 hours at 44.1 kHz).
    static constexpr juce::int64 maxFrames = 0x7fffffff;

    // A chained Ogg file (streams written one after the other, as a stream's capture or joined
    // files are) is decoded with a set of tables for every part, about 120 KB each, held as long
    // as the file is open: 6,000 parts took 714 MB. 256 parts are a capture of many hours.
    static constexpr int maxChainParts = 256;
    // The header packets of all parts together (their tags and codebooks, which the decoder
    // keeps in memory): room for tags with cover pictures in every part of a short chain.
    static constexpr juce::int64 maxChainHeaderBytes = 16 << 20;

    // The RIFF INFO list of a peak cache, the only metadata read of any file: our own caches
    // write a few hundred bytes there.
    static constexpr juce::int64 maxPeakCacheInfoBytes = 64 << 10;
};

enum class SampleFormat
{
    wav,
    aiff,
    flac,
    oggVorbis,
};

// What the check found of a sample's layout, as the decoder is to report it.
struct SampleLayout
{
    SampleFormat format = SampleFormat::wav;
    int numChannels = 0;
    int bitsPerSample = 0;
    bool floatingPoint = false;
    // In whole hertz where the decoder rounds it so (WAV, AIFF).
    double sampleRate = 0.0;
    // The decoder's length must lie within these. They are one number for every format but
    // Ogg Vorbis, whose length its decoder computes from its pages' positions.
    juce::int64 minFrames = 0;
    juce::int64 maxFrames = 0;
    // The bits below each sample in the whole bytes that hold it, which the decoder reads as
    // part of a sample of bitsPerSample + padBits bits: 4 for a sample of 12 bits in 2 bytes.
    int padBits = 0;
};

// A file's bytes as a decoder is given them: pieces of the file, between bytes of our own that
// take the place of its header. A decoder sees the chunks and blocks that describe the sound and
// the sound itself, checked and cut to what the file holds, and nothing else of the file.
class SampleFileView
{
public:
    // A piece of the file (start >= 0), or bytes of our own (start < 0).
    struct Piece
    {
        juce::int64 start = -1;
        juce::int64 length = 0;
        juce::MemoryBlock bytes;
    };

    void addFileBytes (juce::int64 start, juce::int64 length);
    void addOwnBytes (const void* data, size_t size);
    void addOwnBytes (const juce::MemoryBlock& block) { addOwnBytes (block.getData(), block.getSize()); }

    // A stream of the view over the file, read through a buffer; null when the file can't be
    // opened.
    std::unique_ptr<juce::InputStream> open (const juce::File& file) const;
    // The same over a stream of the file's bytes.
    std::unique_ptr<juce::InputStream> open (std::unique_ptr<juce::InputStream> fileBytes) const;

    juce::int64 getTotalLength() const { return total; }

private:
    std::vector<Piece> pieces;
    juce::int64 total = 0;
};

// What a sample file is read as, and how: a decoder is given only a file whose check found
// nothing to refuse, and only through its view.
struct CheckedSampleFile
{
    // Why the file is not read, as a log line's reason says it; empty when it may be.
    juce::String refusal;
    // What is missing of a file that is read though it was cut short or never finished (a copy
    // cut off, a recorder that lost power before it wrote its sizes), as a log line says it:
    // such a file reads as the whole frames it holds. Empty when the file is whole.
    juce::String cutShort;
    SampleLayout layout;
    SampleFileView view;

    bool isRefused() const { return refusal.isNotEmpty(); }
};

enum class SampleFileUse
{
    // A sample: the decoder sees no metadata at all.
    sample,
    // A peak cache: a WAV whose RIFF INFO list (up to maxPeakCacheInfoBytes) the decoder reads.
    peakCache,
};

// Reads the structure of the file (its header, chunks, metadata blocks or pages) with our own
// code, in time that grows with the size of what it holds, never with what it claims, and
// answers its layout and view, or why it is refused. The format is taken from the content:
// the name is only quoted, when the content is of no format read here, to say what the file is
// not. The file must be a regular file (the caller checks that first).
CheckedSampleFile checkSampleFile (const juce::File& file, SampleFileUse use = SampleFileUse::sample);

// Internals of the check, for its own sources.
namespace sample_check
{
// Where a decoder's view of an Ogg Vorbis file ends, and what it holds: every part of the
// chain within the bounds and of the first part's channels and rate, their positions within what
// their packets can hold.
CheckedSampleFile checkOggVorbis (juce::InputStream& in, juce::int64 size);
// The same of a FLAC stream starting at the "fLaC" mark at start.
CheckedSampleFile checkFlac (juce::InputStream& in, juce::int64 size, juce::int64 start);
// The refusal of a layout outside the bounds, or an empty string.
juce::String checkBounds (int numChannels, double sampleRate);

// Reads exactly n bytes at the position, or answers false.
bool readAt (juce::InputStream& in, juce::int64 position, void* dest, int n);
} // namespace sample_check
} // namespace vesk
