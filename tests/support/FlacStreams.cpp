#include "support/FlacStreams.h"

#include "support/FlacFraming.h"

#include <FLAC/stream_encoder.h>

#include <cmath>
#include <cstring>

namespace flac_streams
{
namespace
{
constexpr unsigned sampleRate = 44100;

// What the encoder writes, at the place it writes it (it goes back to fill in the stream
// information when it finishes).
struct Output
{
    std::vector<FLAC__byte> bytes;
    size_t position = 0;
    // Each audio frame as written, when kept.
    std::vector<std::vector<FLAC__byte>>* frames = nullptr;
};

FLAC__StreamEncoderWriteStatus write (const FLAC__StreamEncoder*, const FLAC__byte buffer[], size_t size, uint32_t samples, uint32_t, void* data)
{
    auto& out = *static_cast<Output*> (data);
    if (out.frames != nullptr && samples > 0)
        out.frames->emplace_back (buffer, buffer + size);
    if (out.position + size > out.bytes.size())
        out.bytes.resize (out.position + size);
    std::memcpy (out.bytes.data() + out.position, buffer, size);
    out.position += size;
    return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
}

FLAC__StreamEncoderSeekStatus seek (const FLAC__StreamEncoder*, FLAC__uint64 position, void* data)
{
    static_cast<Output*> (data)->position = (size_t) position;
    return FLAC__STREAM_ENCODER_SEEK_STATUS_OK;
}

FLAC__StreamEncoderTellStatus tell (const FLAC__StreamEncoder*, FLAC__uint64* position, void* data)
{
    *position = static_cast<Output*> (data)->position;
    return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
}

// Frames start to start + count of the audio, encoded in blocks of blockSize.
Output encodeFrames (const juce::AudioBuffer<float>& audio, int start, int count, int blockSize,
                     std::vector<std::vector<FLAC__byte>>* frames = nullptr)
{
    const auto channels = audio.getNumChannels();
    std::vector<FLAC__int32> interleaved ((size_t) count * (size_t) channels);
    for (int i = 0; i < count; ++i)
        for (int c = 0; c < channels; ++c)
            interleaved[(size_t) (i * channels + c)] = (FLAC__int32) std::lround (juce::jlimit (-1.0f, 1.0f, audio.getSample (c, start + i)) * 32767.0f);

    Output out;
    out.frames = frames;
    auto* encoder = FLAC__stream_encoder_new();
    FLAC__stream_encoder_set_channels (encoder, (uint32_t) channels);
    FLAC__stream_encoder_set_bits_per_sample (encoder, 16);
    FLAC__stream_encoder_set_sample_rate (encoder, sampleRate);
    FLAC__stream_encoder_set_compression_level (encoder, 5);
    FLAC__stream_encoder_set_streamable_subset (encoder, false);
    FLAC__stream_encoder_set_blocksize (encoder, (uint32_t) blockSize);
    FLAC__stream_encoder_set_total_samples_estimate (encoder, (FLAC__uint64) count);
    if (FLAC__stream_encoder_init_stream (encoder, write, seek, tell, nullptr, &out) == FLAC__STREAM_ENCODER_INIT_STATUS_OK)
    {
        FLAC__stream_encoder_process_interleaved (encoder, interleaved.data(), (uint32_t) count);
        FLAC__stream_encoder_finish (encoder);
    }
    FLAC__stream_encoder_delete (encoder);
    return out;
}

// The mark and the stream information, the last metadata block: block sizes, unknown frame
// sizes, rate, channels, sample size, the length, and no signature.
std::vector<FLAC__byte> streamHead (int minBlock, int maxBlock, unsigned rate, int channels, int bits, FLAC__uint64 total)
{
    std::vector<FLAC__byte> head { 'f', 'L', 'a', 'C', 0x80, 0, 0, 34,
                                   (FLAC__byte) (minBlock >> 8), (FLAC__byte) minBlock, (FLAC__byte) (maxBlock >> 8), (FLAC__byte) maxBlock,
                                   0, 0, 0, 0, 0, 0 };
    const auto packed = ((FLAC__uint64) rate << 44) | ((FLAC__uint64) (channels - 1) << 41) | ((FLAC__uint64) (bits - 1) << 36) | total;
    for (int k = 7; k >= 0; --k)
        head.push_back ((FLAC__byte) (packed >> (8 * k)));
    head.resize (head.size() + 16, 0);
    return head;
}

// The frame of a stream of its own, numbered 0, as a frame of a stream of variable block size
// whose first sample is the one given.
std::vector<FLAC__byte> renumbered (const std::vector<FLAC__byte>& frame, FLAC__uint64 firstSample)
{
    const int blockCode = frame[2] >> 4, rateCode = frame[2] & 15;
    const size_t extra = (blockCode == 6 ? 1u : blockCode == 7 ? 2u : 0u) + (rateCode == 12 ? 1u : rateCode >= 13 && rateCode <= 14 ? 2u : 0u);
    jassert (frame[4] == 0); // frame number 0, one byte

    std::vector<FLAC__byte> out { frame[0], (FLAC__byte) (frame[1] | 1), frame[2], frame[3] };
    flac_framing::appendCodedNumber (out, firstSample);
    out.insert (out.end(), frame.begin() + 5, frame.begin() + 5 + (long) extra);
    out.push_back (flac_framing::crc8 (out.data(), out.size()));
    out.insert (out.end(), frame.begin() + 5 + (long) extra + 1, frame.end() - 2);
    const auto crc = flac_framing::crc16 (out.data(), out.size());
    out.push_back ((FLAC__byte) (crc >> 8));
    out.push_back ((FLAC__byte) crc);
    return out;
}
} // namespace

juce::MemoryBlock encode (const juce::AudioBuffer<float>& audio, int blockSize)
{
    const auto out = encodeFrames (audio, 0, audio.getNumSamples(), blockSize);
    return { out.bytes.data(), out.bytes.size() };
}

juce::MemoryBlock encodeVariable (const juce::AudioBuffer<float>& audio, const std::vector<int>& blockSizes)
{
    std::vector<FLAC__byte> frames;
    int minBlock = 65535, maxBlock = 0;
    for (int start = 0, turn = 0; start < audio.getNumSamples(); ++turn)
    {
        const auto size = juce::jmin (blockSizes[(size_t) turn % blockSizes.size()], audio.getNumSamples() - start);
        std::vector<std::vector<FLAC__byte>> one;
        encodeFrames (audio, start, size, size, &one);
        if (one.size() != 1)
            return {};
        const auto frame = renumbered (one.front(), (FLAC__uint64) start);
        frames.insert (frames.end(), frame.begin(), frame.end());
        minBlock = juce::jmin (minBlock, size);
        maxBlock = juce::jmax (maxBlock, size);
        start += size;
    }

    const auto head = streamHead (minBlock, maxBlock, sampleRate, audio.getNumChannels(), 16, (FLAC__uint64) audio.getNumSamples());
    juce::MemoryBlock block (head.data(), head.size());
    block.append (frames.data(), frames.size());
    return block;
}

//==============================================================================
namespace
{
constexpr juce::int64 streamInfoEnd = 4 + 4 + 34;

// The bytes of the frame header's number coded (one to six) for the blocks before the block:
// one each, and one more each from every number where the code grows by a byte.
juce::int64 codedNumberBytesBefore (juce::int64 block)
{
    auto bytes = block;
    for (const juce::int64 longer : { 0x80ll, 0x800ll, 0x10000ll, 0x200000ll, 0x4000000ll, 0x80000000ll })
        bytes += juce::jmax ((juce::int64) 0, block - longer);
    return bytes;
}
} // namespace

GeneratedStream::GeneratedStream (const Layout& l) : layout (l)
{
    jassert (layout.bitsPerSample == 8 || layout.bitsPerSample == 16 || layout.bitsPerSample == 24);
    jassert (layout.blockSize >= 16 && layout.blockSize <= 65535 && layout.blocks > 0);

    head = streamHead (layout.blockSize, layout.blockSize, 48000, layout.channels, layout.bitsPerSample, (FLAC__uint64) getTotalFrames());
    jassert ((juce::int64) head.size() == streamInfoEnd);
}

int GeneratedStream::sampleAt (juce::int64 frame, int channel, int bitsPerSample)
{
    // A mix of the frame and the channel (splitmix64's), of which each byte of the sample keeps
    // six bits: the value is positive and no byte of it is 0xff.
    auto x = (std::uint64_t) frame * 64 + (std::uint64_t) channel + 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    x ^= x >> 31;
    return (int) (x & (0x7e7e7e7eu >> (32 - bitsPerSample)));
}

juce::int64 GeneratedStream::offsetOfBlock (juce::int64 block) const
{
    // A frame: sync and codes (4 bytes), its number, its block size (2), the header's checksum
    // (1), a verbatim subframe of each channel (a byte of type and the samples), the frame's
    // checksum (2).
    const auto frameBytesButNumber = (juce::int64) 4 + 2 + 1 + layout.channels * (1 + (juce::int64) layout.blockSize * (layout.bitsPerSample / 8)) + 2;
    return streamInfoEnd + block * frameBytesButNumber + codedNumberBytesBefore (block);
}

juce::int64 GeneratedStream::blockAt (juce::int64 offset) const
{
    juce::int64 low = 0, high = layout.blocks - 1;
    while (low < high)
    {
        const auto middle = low + (high - low + 1) / 2;
        if (offsetOfBlock (middle) <= offset)
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}

bool GeneratedStream::setPosition (juce::int64 newPosition)
{
    position = juce::jlimit ((juce::int64) 0, getTotalLength(), newPosition);
    return true;
}

int GeneratedStream::read (void* dest, int maxBytes)
{
    auto* out = static_cast<std::uint8_t*> (dest);
    int done = 0;
    const auto total = getTotalLength();

    while (done < maxBytes && position < total)
    {
        const std::uint8_t* from = nullptr;
        juce::int64 available = 0;
        if (position < streamInfoEnd)
        {
            from = head.data() + position;
            available = streamInfoEnd - position;
        }
        else
        {
            const auto block = blockAt (position);
            const auto& frame = frameOfBlock (block);
            const auto offset = position - offsetOfBlock (block);
            from = frame.data() + offset;
            available = (juce::int64) frame.size() - offset;
        }

        const auto n = (int) juce::jmin (available, (juce::int64) (maxBytes - done));
        std::memcpy (out + done, from, (size_t) n);
        done += n;
        position += n;
    }

    return done;
}

const std::vector<std::uint8_t>& GeneratedStream::frameOfBlock (juce::int64 block)
{
    if (block == cachedBlock)
        return cachedFrame;

    static const std::uint8_t sizeCodes[] = { 0, 1, 4, 6 };
    const int bytesPerSample = layout.bitsPerSample / 8;

    // Fixed block size, the block size in 16 bits after the number, the rate of the stream
    // information, independent channels.
    auto& frame = cachedFrame;
    frame = { 0xff, 0xf8, 0x70, (FLAC__byte) (((layout.channels - 1) << 4) | (sizeCodes[bytesPerSample] << 1)) };
    flac_framing::appendCodedNumber (frame, (FLAC__uint64) block);
    frame.push_back ((FLAC__byte) ((layout.blockSize - 1) >> 8));
    frame.push_back ((FLAC__byte) (layout.blockSize - 1));
    frame.push_back (flac_framing::crc8 (frame.data(), frame.size()));

    const auto first = block * layout.blockSize;
    for (int c = 0; c < layout.channels; ++c)
    {
        frame.push_back (0x02);
        for (int i = 0; i < layout.blockSize; ++i)
        {
            const auto value = sampleAt (first + i, c, layout.bitsPerSample);
            for (int k = bytesPerSample; --k >= 0;)
                frame.push_back ((FLAC__byte) (value >> (8 * k)));
        }
    }

    const auto crc = flac_framing::crc16 (frame.data(), frame.size());
    frame.push_back ((FLAC__byte) (crc >> 8));
    frame.push_back ((FLAC__byte) crc);
    jassert ((juce::int64) frame.size() == offsetOfBlock (block + 1) - offsetOfBlock (block));
    cachedBlock = block;
    return frame;
}
} // namespace flac_streams
