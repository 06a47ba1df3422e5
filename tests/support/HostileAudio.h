#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>

// Sample files made to take a decoder past what it holds, written byte by byte: WAVs and AIFFs of
// any channel count and sample size, and Ogg Vorbis streams whose pages are edited or chained.
namespace hostile_audio
{
inline std::string le16 (juce::uint32 v) { return { (char) v, (char) (v >> 8) }; }
inline std::string le32 (juce::uint32 v) { return { (char) v, (char) (v >> 8), (char) (v >> 16), (char) (v >> 24) }; }
inline std::string be16 (juce::uint32 v) { return { (char) (v >> 8), (char) v }; }
inline std::string be32 (juce::uint32 v) { return { (char) (v >> 24), (char) (v >> 16), (char) (v >> 8), (char) v }; }

// 44100 Hz as an 80-bit extended float, as an AIFF's common chunk gives its rate.
inline std::string aiffRate44100() { return std::string ("\x40\x0e\xac\x44\x00\x00\x00\x00\x00\x00", 10); }

// A ramp that differs in every channel and frame, as integers of the sample size.
inline std::string soundBytes (int channels, int frames, int bytesPerSample, bool bigEndian)
{
    std::string sound;
    sound.reserve ((size_t) channels * (size_t) frames * (size_t) bytesPerSample);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
        {
            const auto v = (juce::uint64) (juce::uint32) ((i * 977 + c * 131) * 17);
            for (int b = 0; b < bytesPerSample; ++b)
                sound += (char) (v >> (8 * (bigEndian ? bytesPerSample - 1 - b : b)));
        }
    return sound;
}

// A PCM WAV (format tag 1, or 3 for float) of the channels and sample size given, with the
// chunks before its sound data.
inline std::string wav (int channels, int frames, int bits, bool floatingPoint = false, const std::string& chunksBefore = {})
{
    const auto bytesPerFrame = (juce::uint32) (channels * bits / 8);
    const auto sound = soundBytes (channels, frames, bits / 8, false);
    const auto body = "WAVEfmt " + le32 (16) + le16 (floatingPoint ? 3 : 1) + le16 ((juce::uint32) channels) + le32 (44100)
                    + le32 (44100 * bytesPerFrame) + le16 (bytesPerFrame) + le16 ((juce::uint32) bits) + chunksBefore
                    + "data" + le32 ((juce::uint32) sound.size()) + sound;
    return "RIFF" + le32 ((juce::uint32) body.size()) + body;
}

// An AIFF (or, with a compression type, an AIFF-C) of the channels and sample size given, with
// chunks after its sound data.
inline std::string aiff (int channels, int frames, int bits, const char* compression = nullptr, const std::string& chunksAfter = {})
{
    const auto sound = soundBytes (channels, frames, bits / 8, true);
    auto comm = be16 ((juce::uint32) channels) + be32 ((juce::uint32) frames) + be16 ((juce::uint32) bits) + aiffRate44100();
    if (compression != nullptr)
        comm += std::string (compression, 4) + std::string (2, '\0');
    const auto body = std::string (compression != nullptr ? "AIFC" : "AIFF") + "COMM" + be32 ((juce::uint32) comm.size()) + comm
                    + "SSND" + be32 ((juce::uint32) sound.size() + 8) + be32 (0) + be32 (0) + sound + chunksAfter;
    return "FORM" + be32 ((juce::uint32) body.size()) + body;
}

// An AIFF common chunk for the count of channels given, of 16-bit samples.
inline std::string aiffCommonChunk (int channels, int frames)
{
    return "COMM" + be32 (18) + be16 ((juce::uint32) channels) + be32 ((juce::uint32) frames) + be16 (16) + aiffRate44100();
}

inline bool write (const juce::File& file, const std::string& bytes)
{
    return file.replaceWithData (bytes.data(), bytes.size());
}

// The audio written by JUCE's writer of the format, at the quality given (an index into the
// format's quality options), or at its best where none is.
inline juce::MemoryBlock encode (juce::AudioFormat&& format, const juce::AudioBuffer<float>& audio, double rate = 44100.0,
                                 std::optional<int> qualityIndex = std::nullopt)
{
    juce::MemoryBlock block;
    {
        const auto best = format.getQualityOptions().isEmpty() ? 0 : format.getQualityOptions().size() - 1;
        const auto quality = qualityIndex.value_or (best);
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (new juce::MemoryOutputStream (block, false), rate, (unsigned int) audio.getNumChannels(), 16, {}, quality));
        if (writer != nullptr)
            writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }
    return block;
}

//==============================================================================
// Ogg pages. An edit of a page's header is made valid again by its checksum.
inline juce::uint32 oggChecksum (const juce::uint8* data, size_t size)
{
    juce::uint32 crc = 0;
    for (size_t i = 0; i < size; ++i)
    {
        crc ^= (juce::uint32) data[i] << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04c11db7u : crc << 1;
    }
    return crc;
}

struct OggPage
{
    juce::uint8* header; // 27 bytes and the segment table
    size_t size;         // the whole page's
    bool isLast;
};

// Calls edit on each page of the stream, and then sets the page's checksum anew.
inline void editOggPages (juce::MemoryBlock& ogg, const std::function<void (OggPage&)>& edit)
{
    auto* bytes = static_cast<juce::uint8*> (ogg.getData());
    for (size_t at = 0; at + 27 <= ogg.getSize();)
    {
        auto* page = bytes + at;
        const size_t segments = page[26];
        size_t size = 27 + segments;
        for (size_t i = 0; i < segments; ++i)
            size += page[27 + i];

        OggPage p { page, size, at + size >= ogg.getSize() };
        edit (p);
        std::memset (page + 22, 0, 4);
        const auto crc = oggChecksum (page, size);
        for (int b = 0; b < 4; ++b)
            page[22 + b] = (juce::uint8) (crc >> (8 * b));
        at += size;
    }
}

inline void setOggSerial (juce::MemoryBlock& ogg, juce::uint32 serial)
{
    editOggPages (ogg, [serial] (OggPage& page) {
        for (int b = 0; b < 4; ++b)
            page.header[14 + b] = (juce::uint8) (serial >> (8 * b));
    });
}

inline void setOggGranule (OggPage& page, juce::int64 granule)
{
    for (int b = 0; b < 8; ++b)
        page.header[6 + b] = (juce::uint8) ((juce::uint64) granule >> (8 * b));
}

// A test signal of the channels given (a tone a channel, at its own pitch).
inline juce::AudioBuffer<float> tones (int channels, int frames)
{
    juce::AudioBuffer<float> audio (channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            audio.setSample (c, i, 0.5f * std::sin ((float) i * 0.02f * (float) (c + 1)));
    return audio;
}

// An Ogg Vorbis file of parts written one after the other, each a stream of its own (serials 1,
// 2, ...), of the channel counts given, at the rates given (44.1 kHz where none is).
inline juce::MemoryBlock oggChain (const std::vector<int>& channels, int framesPerPart, const std::vector<double>& rates = {})
{
    // Parts alike are encoded once.
    std::map<std::pair<int, double>, juce::MemoryBlock> encoded;
    juce::MemoryBlock chain;
    for (size_t i = 0; i < channels.size(); ++i)
    {
        const auto rate = i < rates.size() ? rates[i] : 44100.0;
        auto& once = encoded[{ channels[i], rate }];
        if (once.isEmpty())
            once = encode (juce::OggVorbisAudioFormat(), tones (channels[i], framesPerPart), rate);
        auto part = once;
        setOggSerial (part, (juce::uint32) i + 1);
        chain.append (part.getData(), part.getSize());
    }
    return chain;
}
} // namespace hostile_audio
