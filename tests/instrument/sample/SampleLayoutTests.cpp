#include "instrument/AudioFixtures.h"
#include "instrument/sample/AudioDataOverviewImage.h"
#include "instrument/sample/AudioDataPart.h"
#include "instrument/sample/AudioPart.h"
#include "instrument/sample/PeakCacheFile.h"
#include "instrument/sample/SampleFileCheck.h"
#include "instrument/sample/SampleFileReader.h"
#include "support/AllocationCounter.h"
#include "support/HostileAudio.h"
#include "support/LogCatcher.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace vesk
{
using namespace vesk::testing;
using namespace hostile_audio;

namespace
{
constexpr int frames = 3000;

std::string bytesOf (const juce::MemoryBlock& block) { return std::string (static_cast<const char*> (block.getData()), block.getSize()); }

std::string le64 (juce::uint64 v) { return le32 ((juce::uint32) v) + le32 ((juce::uint32) (v >> 32)); }

// What JUCE's own decoder of the format reads of the bytes: what the loader must read of a file
// whose layout it takes.
juce::AudioBuffer<float> decode (juce::AudioFormat&& format, const std::string& bytes)
{
    std::unique_ptr<juce::AudioFormatReader> reader (
        format.createReaderFor (new juce::MemoryInputStream (bytes.data(), bytes.size(), true), true));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    return audio;
}

const std::string& flacBytes()
{
    static const auto flac = bytesOf (encode (juce::FlacAudioFormat(), tones (2, 20000)));
    return flac;
}

// Long enough for several pages of sound: the last page's position is checked against the
// packets after the first.
const std::string& oggBytes()
{
    static const auto ogg = bytesOf (encode (juce::OggVorbisAudioFormat(), tones (2, 40000)));
    return ogg;
}

// The FLAC with its stream information's total of frames set.
std::string flacClaiming (juce::uint64 total)
{
    auto flac = flacBytes();
    auto* info = reinterpret_cast<juce::uint8*> (flac.data()) + 8;
    info[13] = (juce::uint8) ((info[13] & 0xf0) | ((total >> 32) & 0x0f));
    for (int k = 0; k < 4; ++k)
        info[14 + k] = (juce::uint8) (total >> (24 - 8 * k));
    return flac;
}

// The FLAC's stream information, then a picture block of 1 MiB, cut after 100 bytes of it.
std::string flacCutInsideAPicture()
{
    const auto& flac = flacBytes();
    std::string head = flac.substr (0, 8 + 34);
    head[4] = (char) (head[4] & 0x7f); // not the last block any more
    return head + "\x86" + std::string ("\x10\x00\x00", 3) + le32 (3) + std::string (96, 'p');
}

// The FLAC's stream information alone.
std::string flacWithoutFrames()
{
    std::string head = flacBytes().substr (0, 8 + 34);
    head[4] = (char) (head[4] | 0x80);
    return head;
}

std::string oggWithLastPosition (juce::int64 position)
{
    juce::MemoryBlock ogg (oggBytes().data(), oggBytes().size());
    editOggPages (ogg, [position] (OggPage& page) {
        if (page.isLast)
            setOggGranule (page, position);
    });
    return bytesOf (ogg);
}

std::string wav16 (int channels = 2) { return wav (channels, frames, 16); }

// The same WAV as an RF64 under BW64's name: the sizes in a "ds64" chunk.
std::string bw64()
{
    const auto sound = soundBytes (2, frames, 2, false);
    const auto fmt = "fmt " + le32 (16) + le16 (1) + le16 (2) + le32 (44100) + le32 (44100 * 4) + le16 (4) + le16 (16);
    const auto ds64 = "ds64" + le32 (28) + le64 (4 + 36 + fmt.size() + 8 + sound.size()) + le64 (sound.size()) + le64 (frames) + le32 (0);
    return "BW64" + le32 (0xffffffff) + "WAVE" + ds64 + fmt + "data" + le32 (0xffffffff) + sound;
}

std::string wavWithFormatAfterData()
{
    const auto plain = wav16();
    const auto fmt = plain.substr (12, 24);
    const auto data = plain.substr (36);
    const auto body = "WAVE" + data + fmt;
    return "RIFF" + le32 ((juce::uint32) body.size()) + body;
}

// An AIFF of 2 channels with the bytes at the offset (after the form's 12 bytes) replaced.
std::string aiffWith (size_t offset, const std::string& replacement)
{
    auto bytes = aiff (2, frames, 16);
    bytes.replace (12 + offset, replacement.size(), replacement);
    return bytes;
}

// A WAV with 100,000 entries in an INFO list after its sound.
std::string wavWithManyInfoEntries()
{
    std::string entries;
    for (int i = 0; i < 100000; ++i)
        entries += "ICMT" + le32 (4) + "note";
    auto bytes = wav16() + "LIST" + le32 ((juce::uint32) entries.size() + 4) + "INFO" + entries;
    bytes.replace (4, 4, le32 ((juce::uint32) bytes.size() - 8));
    return bytes;
}

enum class Expect
{
    refused, // no reader opens: one line in the log, holding the reason
    plays,   // it reads as JUCE's decoder reads the reference bytes
};

struct LayoutCase
{
    const char* name;
    const char* fileName;
    std::function<std::string()> bytes;
    Expect expect;
    const char* reason = nullptr;        // for refused
    std::function<juce::AudioBuffer<float>()> reference = nullptr; // for plays
    // Made by the test itself (a file with a hole of 200 MiB), when set: the bytes are ignored.
    std::function<void (const juce::File&)> make = nullptr;
};

// What a chained Ogg Vorbis file (hostile_audio::oggChain) reads as: each part as JUCE's decoder
// reads it alone, one after the other, in as many channels as the first part has; a channel past
// a part's own reads the part's last.
juce::AudioBuffer<float> chainReference (const std::vector<int>& channels, int framesPerPart, const std::vector<double>& rates = {})
{
    std::vector<juce::AudioBuffer<float>> parts;
    int total = 0;
    for (size_t i = 0; i < channels.size(); ++i)
    {
        const auto part = encode (juce::OggVorbisAudioFormat(), tones (channels[i], framesPerPart), i < rates.size() ? rates[i] : 44100.0);
        parts.push_back (decode (juce::OggVorbisAudioFormat(), bytesOf (part)));
        total += parts.back().getNumSamples();
    }

    juce::AudioBuffer<float> chain (channels.front(), total);
    int at = 0;
    for (const auto& part : parts)
    {
        for (int c = 0; c < chain.getNumChannels(); ++c)
            chain.copyFrom (c, at, part, juce::jmin (c, part.getNumChannels() - 1), 0, part.getNumSamples());
        at += part.getNumSamples();
    }
    return chain;
}

juce::AudioBuffer<float> asWav (const std::string& bytes) { return decode (juce::WavAudioFormat(), bytes); }
juce::AudioBuffer<float> asAiff (const std::string& bytes) { return decode (juce::AiffAudioFormat(), bytes); }

// A WAV whose INFO list after the sound holds a comment of 200 MiB, all of it a hole in the file.
void makeWavWithHugeComment (const juce::File& file)
{
    auto head = wav16() + "LIST" + le32 ((200u << 20) + 12) + "INFO" + "ICMT" + le32 (200u << 20);
    head.replace (4, 4, le32 ((juce::uint32) (head.size() - 8 + (200u << 20))));
    ASSERT_TRUE (write (file, head));
    ASSERT_EQ (::truncate (file.getFullPathName().toRawUTF8(), (off_t) head.size() + (200 << 20)), 0);
}

std::vector<LayoutCase> layoutCases()
{
    return {
        // Channels and sample sizes past what JUCE's readers and writers hold.
        { "WAV of 257 channels", "wide.wav", [] { return wav (257, 64, 16); }, Expect::refused, "257 channels, and at most 64" },
        { "AIFF of 300 channels", "wide.aiff", [] { return aiff (300, 64, 16); }, Expect::refused, "300 channels" },
        { "WAV of 2,880 channels", "wider.wav", [] { return wav (2880, 8, 16); }, Expect::refused, "2880 channels" },
        { "WAV of 3,000 channels of 16 bits (6,000-byte frames)", "frames.wav", [] { return wav (3000, 8, 16); }, Expect::refused, "3000 channels" },
        { "WAV of 1,441 channels of 32-bit float", "floats.wav", [] { return wav (1441, 8, 32, true); }, Expect::refused, "1441 channels" },
        { "WAV of no channels", "none.wav", [] { return wav (0, 0, 16); }, Expect::refused, "no channels" },
        { "WAV of 64 channels", "sixtyfour.wav", [] { return wav (64, frames, 24); }, Expect::plays, nullptr,
          [] { return asWav (wav (64, frames, 24)); } },
        { "AIFF with a second common chunk after its sound, saying 3,000 channels", "second.aiff",
          [] { return aiff (2, frames, 16, nullptr, aiffCommonChunk (3000, frames)); }, Expect::plays, nullptr,
          [] { return asAiff (aiff (2, frames, 16)); } },

        // Refusals that name the real reason, and files read by what they hold.
        { "WAV of 64-bit float samples", "double.wav", [] { return wav (2, frames, 64, true); }, Expect::refused, "64-bit float" },
        { "AIFF-C of fl64 samples", "double.aifc", [] { return aiff (2, frames, 64, "fl64"); }, Expect::refused, "'fl64' (AIFF-C)" },
        { "AIFF-C of in24 samples", "in24.aifc", [] { return aiff (2, frames, 24, "in24"); }, Expect::refused, "'in24' (AIFF-C)" },
        { "BW64", "broadcast.wav", bw64, Expect::plays, nullptr, [] { return asWav (wav16()); } },
        { "WAV named .flac", "wav.flac", [] { return wav16(); }, Expect::plays, nullptr, [] { return asWav (wav16()); } },
        { "WAV named .aif", "wav.aif", [] { return wav16(); }, Expect::plays, nullptr, [] { return asWav (wav16()); } },
        { "FLAC named .wav", "flac.wav", flacBytes, Expect::plays, nullptr, [] { return decode (juce::FlacAudioFormat(), flacBytes()); } },
        { "FLAC named .ogg", "flac.ogg", flacBytes, Expect::plays, nullptr, [] { return decode (juce::FlacAudioFormat(), flacBytes()); } },
        { "Ogg Vorbis named .wav", "ogg.wav", oggBytes, Expect::plays, nullptr, [] { return decode (juce::OggVorbisAudioFormat(), oggBytes()); } },
        { "AIFF named .wav", "aiff.wav", [] { return aiff (2, frames, 16); }, Expect::plays, nullptr, [] { return asAiff (aiff (2, frames, 16)); } },
        { "text named .wav", "text.wav", [] { return std::string ("not a sound at all"); }, Expect::refused, "named as a WAV file but holds none" },

        // Files that held no sound, or whose header's length hid their sound.
        { "FLAC whose stream information says 1 frame", "one.flac", [] { return flacClaiming (1); }, Expect::plays, nullptr,
          [] { return decode (juce::FlacAudioFormat(), flacBytes()); } },
        { "FLAC whose stream information gives no length", "streamed.flac", [] { return flacClaiming (0); }, Expect::plays, nullptr,
          [] { return decode (juce::FlacAudioFormat(), flacBytes()); } },
        { "FLAC cut inside a picture block", "picture.flac", flacCutInsideAPicture, Expect::refused, "metadata runs past the end of the file" },
        { "FLAC without frames", "noframes.flac", flacWithoutFrames, Expect::refused, "holds no sound" },
        { "Ogg Vorbis whose last position is 2^40", "far.ogg", [] { return oggWithLastPosition ((juce::int64) 1 << 40); }, Expect::refused,
          "past what its" },
        { "Ogg Vorbis whose last position is -1", "minus1.ogg", [] { return oggWithLastPosition (-1); }, Expect::refused, "gives no position" },
        { "Ogg Vorbis whose last position is -5", "minus5.ogg", [] { return oggWithLastPosition (-5); }, Expect::refused, "position -5" },
        { "AIFF whose common chunk counts 0xFFFFFFFF frames", "count.aiff", [] { return aiffWith (8 + 2, be32 (0xffffffff)); },
          Expect::plays, nullptr, [] { return asAiff (aiff (2, frames, 16)); } },
        { "AIFF whose sound data starts at its chunk's end", "offset.aiff",
          [] { return aiffWith (8 + 18 + 8, be32 (frames * 4)); }, Expect::refused, "holds no sound" },
        { "WAV whose format chunk comes after its sound", "late.wav", wavWithFormatAfterData, Expect::plays, nullptr,
          [] { return asWav (wav16()); } },

        // Chained Ogg Vorbis files: each part reads as it does alone, in the first part's channels.
        { "Ogg Vorbis chain, stereo then mono", "chain21.ogg", [] { return bytesOf (oggChain ({ 2, 1 }, 4000)); }, Expect::plays, nullptr,
          [] { return chainReference ({ 2, 1 }, 4000); } },
        { "Ogg Vorbis chain, stereo then mono at 22.05 kHz", "chain21rate.ogg", [] { return bytesOf (oggChain ({ 2, 1 }, 4000, { 44100.0, 22050.0 })); },
          Expect::plays, nullptr, [] { return chainReference ({ 2, 1 }, 4000, { 44100.0, 22050.0 }); } },
        // (Eight channels: Debian's Vorbis encoder leaks a block at every setup of six.)
        { "Ogg Vorbis chain, 8 channels then 2", "chain82.ogg", [] { return bytesOf (oggChain ({ 8, 2 }, 4000)); }, Expect::plays, nullptr,
          [] { return chainReference ({ 8, 2 }, 4000); } },
        { "Ogg Vorbis chain, mono then stereo", "chain12.ogg", [] { return bytesOf (oggChain ({ 1, 2 }, 4000)); }, Expect::plays, nullptr,
          [] { return chainReference ({ 1, 2 }, 4000); } },
        { "Ogg Vorbis chain of 257 parts", "long.ogg", [] { return bytesOf (oggChain (std::vector<int> (257, 1), 100)); }, Expect::refused,
          "more than 256 parts" },

        // Metadata of sizes that cost the decoder time and memory, never read.
        { "WAV with an INFO comment of 200 MiB", "comment.wav", nullptr, Expect::plays, nullptr, [] { return asWav (wav16()); },
          makeWavWithHugeComment },
        { "WAV with 100,000 INFO entries", "entries.wav", wavWithManyInfoEntries, Expect::plays, nullptr, [] { return asWav (wav16()); } },
    };
}

void expectRefused (const juce::File& file, const char* reason)
{
    LogCatcher log;
    EXPECT_EQ (AudioDataPart::openReader (file), nullptr);
    ASSERT_EQ (log.lines.size(), 1) << log.lines.joinIntoString ("\n");
    EXPECT_TRUE (log.lines[0].startsWith ("Quelix: " + file.getFullPathName() + " was ignored: ")) << log.lines[0];
    EXPECT_TRUE (log.lines[0].contains (reason)) << log.lines[0];
    EXPECT_TRUE (SampleFileReader::whyNotRead (file).contains (reason));
}

// It reads as the reference, and loaded as a sample its overview covers every channel, and so
// does the peak cache written for it.
void expectPlays (const juce::File& file, const juce::AudioBuffer<float>& reference)
{
    ASSERT_GT (reference.getNumSamples(), 0);
    {
        LogCatcher log;
        ScopedAllocationCounter allocations;
        auto reader = AudioDataPart::openReader (file);
        ASSERT_NE (reader, nullptr) << log.lines.joinIntoString ("\n");
        EXPECT_LT (allocations.count(), 2000u) << "allocations to open it";
        EXPECT_TRUE (log.lines.isEmpty()) << log.lines.joinIntoString ("\n");
        ASSERT_EQ ((int) reader->numChannels, reference.getNumChannels());
        ASSERT_EQ (reader->lengthInSamples, reference.getNumSamples());

        juce::AudioBuffer<float> read (reference.getNumChannels(), reference.getNumSamples());
        read.clear();
        reader->read (read.getArrayOfWritePointers(), read.getNumChannels(), 0, read.getNumSamples());
        for (int c = 0; c < read.getNumChannels(); ++c)
            for (int i = 0; i < read.getNumSamples(); ++i)
                ASSERT_EQ (read.getSample (c, i), reference.getSample (c, i)) << "channel " << c << " frame " << i;
    }

    AudioPart client (true);
    ASSERT_TRUE (client.setFile (file, true, true));
    auto* overview = client.getPart()->getOverview();
    ASSERT_NE (overview, nullptr);
    ASSERT_TRUE (waitForOverview (*overview, 20000));
    overview->waitForScan (-1);
    EXPECT_EQ (overview->getPeaks()->getNumChannels(), reference.getNumChannels());
    juce::AudioBuffer<float> cached;
    EXPECT_EQ (PeakCacheFile (file).read (cached, reference.getNumChannels(), reference.getNumSamples()), reference.getNumSamples());
}
} // namespace

// Every layout the loader is handed either reads as the sound it holds or is refused with one
// line saying why; none crashes, hangs or loads as silence unsaid.
TEST (SampleLayout, EachFileReadsAsItsSoundOrIsRefusedSayingWhy)
{
    registerFrameFormats();
    TempFolder temp;

    for (const auto& c : layoutCases())
    {
        SCOPED_TRACE (c.name);
        const auto file = temp.file (c.fileName);
        if (c.make != nullptr)
            c.make (file);
        else
            ASSERT_TRUE (write (file, c.bytes()));

        if (c.expect == Expect::refused)
            expectRefused (file, c.reason);
        else
            expectPlays (file, c.reference());
    }
}
} // namespace vesk
