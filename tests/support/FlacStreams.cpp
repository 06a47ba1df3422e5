#include "support/FlacStreams.h"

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

FLAC__byte crc8 (const FLAC__byte* p, size_t n)
{
    unsigned crc = 0;
    for (size_t i = 0; i < n; ++i)
    {
        crc ^= p[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80) != 0 ? ((crc << 1) ^ 0x07) & 0xff : (crc << 1) & 0xff;
    }
    return (FLAC__byte) crc;
}

unsigned crc16 (const FLAC__byte* p, size_t n)
{
    unsigned crc = 0;
    for (size_t i = 0; i < n; ++i)
    {
        crc ^= (unsigned) p[i] << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) != 0 ? ((crc << 1) ^ 0x8005) & 0xffff : (crc << 1) & 0xffff;
    }
    return crc;
}

// A number coded as a frame header codes it: as UTF-8 codes a character, up to 36 bits.
void appendCodedNumber (std::vector<FLAC__byte>& out, FLAC__uint64 n)
{
    if (n < 0x80)
    {
        out.push_back ((FLAC__byte) n);
        return;
    }
    int more = 1;
    while (more < 6 && n >= ((FLAC__uint64) 1 << (5 * more + 6)))
        ++more;
    out.push_back ((FLAC__byte) ((0xff00 >> (more + 1)) | (n >> (6 * more))));
    for (int k = more; --k >= 0;)
        out.push_back ((FLAC__byte) (0x80 | ((n >> (6 * k)) & 0x3f)));
}

// The frame of a stream of its own, numbered 0, as a frame of a stream of variable block size
// whose first sample is the one given.
std::vector<FLAC__byte> renumbered (const std::vector<FLAC__byte>& frame, FLAC__uint64 firstSample)
{
    const int blockCode = frame[2] >> 4, rateCode = frame[2] & 15;
    const size_t extra = (blockCode == 6 ? 1u : blockCode == 7 ? 2u : 0u) + (rateCode == 12 ? 1u : rateCode >= 13 && rateCode <= 14 ? 2u : 0u);
    jassert (frame[4] == 0); // frame number 0, one byte

    std::vector<FLAC__byte> out { frame[0], (FLAC__byte) (frame[1] | 1), frame[2], frame[3] };
    appendCodedNumber (out, firstSample);
    out.insert (out.end(), frame.begin() + 5, frame.begin() + 5 + (long) extra);
    out.push_back (crc8 (out.data(), out.size()));
    out.insert (out.end(), frame.begin() + 5 + (long) extra + 1, frame.end() - 2);
    const auto crc = crc16 (out.data(), out.size());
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

    // The stream information: block sizes, unknown frame sizes, rate, channels, 16 bits, the
    // length, and no signature.
    const auto channels = (FLAC__uint64) audio.getNumChannels();
    const auto total = (FLAC__uint64) audio.getNumSamples();
    std::vector<FLAC__byte> head { 'f', 'L', 'a', 'C', 0x80, 0, 0, 34,
                                   (FLAC__byte) (minBlock >> 8), (FLAC__byte) minBlock, (FLAC__byte) (maxBlock >> 8), (FLAC__byte) maxBlock,
                                   0, 0, 0, 0, 0, 0 };
    const auto packed = ((FLAC__uint64) sampleRate << 44) | ((channels - 1) << 41) | ((FLAC__uint64) 15 << 36) | total;
    for (int k = 7; k >= 0; --k)
        head.push_back ((FLAC__byte) (packed >> (8 * k)));
    head.resize (head.size() + 16, 0);

    juce::MemoryBlock block (head.data(), head.size());
    block.append (frames.data(), frames.size());
    return block;
}
} // namespace flac_streams
