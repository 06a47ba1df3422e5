#include "instrument/AudioFixtures.h"
#include "instrument/sample/AudioDataOverviewImage.h"
#include "instrument/sample/AudioDataPart.h"
#include "instrument/sample/AudioPart.h"
#include "instrument/sample/PeakCacheFile.h"
#include "instrument/sample/PeakScanner.h"
#include "instrument/sample/SampleFileCheck.h"
#include "instrument/sample/SampleFileReader.h"
#include "support/AllocationCounter.h"
#include "support/HostileAudio.h"
#include "support/IoCounts.h"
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

// The same WAV as an RF64 under BW64's name: the sizes in a "ds64" chunk (its body at byte 20:
// the whole's size, the sound data's and the frames', 8 bytes each).
std::string bw64 (bool dataFirst = false)
{
    const auto sound = soundBytes (2, frames, 2, false);
    const auto fmt = "fmt " + le32 (16) + le16 (1) + le16 (2) + le32 (44100) + le32 (44100 * 4) + le16 (4) + le16 (16);
    const auto ds64 = "ds64" + le32 (28) + le64 (4 + 36 + fmt.size() + 8 + sound.size()) + le64 (sound.size()) + le64 (frames) + le32 (0);
    const auto data = "data" + le32 (0xffffffff) + sound;
    return "BW64" + le32 (0xffffffff) + "WAVE" + ds64 + (dataFirst ? data + fmt : fmt + data);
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

// The bytes without their last n.
std::string cut (const std::string& bytes, size_t n) { return bytes.substr (0, bytes.size() - n); }

// The bytes with the chunk (or block) at the offset given a new 32-bit size.
std::string withSize (std::string bytes, size_t offset, juce::uint32 size, bool bigEndian = false)
{
    bytes.replace (offset, 4, bigEndian ? be32 (size) : le32 (size));
    return bytes;
}

// A WAV whose RIFF and data sizes are those of a file without sound, as a recorder that lost
// power before it closed the file leaves them, with the sound after them.
std::string wavNeverFinished() { return withSize (withSize (wav16(), 4, 36), 40, 0); }

// The same of an AIFF: its form ends where the sound would begin, and it counts no frames.
std::string aiffNeverFinished() { return withSize (withSize (withSize (aiff (2, frames, 16), 4, 46, true), 22, 0, true), 42, 8, true); }

// An AIFF whose common chunk gives its rate as the 80-bit extended float given.
std::string aiffOfRate (const std::string& rate) { return aiffWith (8 + 8, rate); }

// A chunk of odd size before the format chunk, with its pad byte or without it.
std::string wavWithOddChunk (bool padded) { return wav (2, frames, 16, false, "junk" + le32 (3) + "abc" + (padded ? std::string (1, '\0') : "")); }
std::string aiffWithOddChunk (bool padded)
{
    auto bytes = aiff (2, frames, 16, nullptr, {});
    bytes.insert (12, "ANNO" + be32 (3) + "abc" + (padded ? std::string (1, '\0') : ""));
    return withSize (bytes, 4, (juce::uint32) bytes.size() - 8, true);
}

// The Ogg Vorbis file with its last page's flag that ends the stream cleared.
std::string oggWithoutItsEnd()
{
    juce::MemoryBlock ogg (oggBytes().data(), oggBytes().size());
    editOggPages (ogg, [] (OggPage& page) { page.header[5] &= (juce::uint8) ~4; });
    return bytesOf (ogg);
}

// The FLAC's frames before its last: its last frame cut off leaves them whole. (JUCE's writer
// gives every frame but the last the stream's largest block size.)
juce::AudioBuffer<float> flacBeforeItsLastFrame()
{
    auto all = decode (juce::FlacAudioFormat(), flacBytes());
    const auto blockSize = juce::ByteOrder::bigEndianShort (flacBytes().data() + 8 + 2);
    all.setSize (all.getNumChannels(), (all.getNumSamples() - 1) / blockSize * blockSize, true);
    return all;
}

enum class Expect
{
    refused,   // no reader opens: one line in the log, holding the reason
    plays,     // it reads as JUCE's decoder reads the reference bytes
    playsCut,  // so, and one line says it is cut short, holding the reason, and how many frames play
};

struct LayoutCase
{
    const char* name;
    const char* fileName;
    std::function<std::string()> bytes;
    Expect expect;
    const char* reason = nullptr;        // for refused and playsCut
    std::function<juce::AudioBuffer<float>()> reference = nullptr; // for plays
    // Made by the test itself (a file with a hole of 200 MiB), when set: the bytes are ignored.
    std::function<void (const juce::File&)> make = nullptr;
};

// What a chained Ogg Vorbis file of parts alike (hostile_audio::oggChain) reads as: each part as
// JUCE's decoder reads it alone, one after the other.
juce::AudioBuffer<float> chainReference (int numParts, int channels, int framesPerPart)
{
    const auto part = decode (juce::OggVorbisAudioFormat(), bytesOf (encode (juce::OggVorbisAudioFormat(), tones (channels, framesPerPart), 44100.0)));
    juce::AudioBuffer<float> chain (channels, numParts * part.getNumSamples());
    for (int i = 0; i < numParts; ++i)
        for (int c = 0; c < channels; ++c)
            chain.copyFrom (c, i * part.getNumSamples(), part, c, 0, part.getNumSamples());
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
        { "BW64", "broadcast.wav", [] { return bw64(); }, Expect::plays, nullptr, [] { return asWav (wav16()); } },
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

        // Chained Ogg Vorbis files: parts alike read one after the other, each as it does alone;
        // parts that differ in channels or rate are refused, a later part too.
        { "Ogg Vorbis chain of three stereo parts", "chain222.ogg", [] { return bytesOf (oggChain ({ 2, 2, 2 }, 4000)); }, Expect::plays, nullptr,
          [] { return chainReference (3, 2, 4000); } },
        { "Ogg Vorbis chain, stereo then mono", "chain21.ogg", [] { return bytesOf (oggChain ({ 2, 1 }, 4000)); }, Expect::refused,
          "it is a chain whose parts differ: part 2 has 1 channel at 44100 Hz where part 1 has 2 channels at 44100 Hz, and a chain is read "
          "only when its parts agree in channels and rate" },
        { "Ogg Vorbis chain, mono then stereo", "chain12.ogg", [] { return bytesOf (oggChain ({ 1, 2 }, 4000)); }, Expect::refused,
          "part 2 has 2 channels at 44100 Hz where part 1 has 1 channel at 44100 Hz" },
        // (Eight channels: Debian's Vorbis encoder leaks a block at every setup of six.)
        { "Ogg Vorbis chain, stereo, stereo, then 8 channels", "chain228.ogg", [] { return bytesOf (oggChain ({ 2, 2, 8 }, 4000)); },
          Expect::refused, "part 3 has 8 channels at 44100 Hz where part 1 has 2 channels at 44100 Hz" },
        { "Ogg Vorbis chain, stereo at 44.1 kHz then at 22.05 kHz", "chainrate.ogg",
          [] { return bytesOf (oggChain ({ 2, 2 }, 4000, { 44100.0, 22050.0 })); }, Expect::refused,
          "part 2 has 2 channels at 22050 Hz where part 1 has 2 channels at 44100 Hz" },
        { "Ogg Vorbis chain of 257 parts", "long.ogg", [] { return bytesOf (oggChain (std::vector<int> (257, 1), 100)); }, Expect::refused,
          "more than 256 parts" },
        { "Ogg Vorbis joined to itself", "twice.ogg", [] { return oggBytes() + oggBytes(); }, Expect::refused,
          "parts 1 and 2 share one serial number" },

        // Files cut short, or never finished: each plays the whole frames it holds, and says so.
        { "WAV cut 1,000 bytes short", "cut.wav", [] { return cut (wav16(), 1000); }, Expect::playsCut,
          "its sound data ends 1000 bytes before its header says", [] { return asWav (wav (2, 2750, 16)); } },
        { "WAV whose sound data claims 2^31 - 16 bytes", "claims.wav", [] { return withSize (wav16(), 40, 0x7ffffff0); }, Expect::playsCut,
          "its sound data ends 2147471632 bytes before", [] { return asWav (wav16()); } },
        { "WAV whose RIFF and data sizes were never written", "unfinished.wav", wavNeverFinished, Expect::playsCut, "it was never finished",
          [] { return asWav (wav16()); } },
        { "AIFF cut 1,000 bytes short", "cut.aiff", [] { return cut (aiff (2, frames, 16), 1000); }, Expect::playsCut,
          "its sound data ends 1000 bytes before its header says", [] { return asAiff (aiff (2, 2750, 16)); } },
        { "AIFF whose sizes and count were never written", "unfinished.aiff", aiffNeverFinished, Expect::playsCut, "it was never finished",
          [] { return asAiff (aiff (2, frames, 16)); } },
        { "FLAC cut 1,000 bytes short", "cut.flac", [] { return cut (flacBytes(), 1000); }, Expect::playsCut, "its last frame is cut off",
          flacBeforeItsLastFrame },
        { "Ogg Vorbis cut 1,000 bytes short", "cut.ogg", [] { return cut (oggBytes(), 1000); }, Expect::playsCut, "its last page is cut off",
          [] { return decode (juce::OggVorbisAudioFormat(), cut (oggBytes(), 1000)); } },
        { "Ogg Vorbis whose stream never ends", "endless.ogg", oggWithoutItsEnd, Expect::playsCut, "its stream never ends",
          [] { return decode (juce::OggVorbisAudioFormat(), oggBytes()); } },

        // Chunks of odd size, padded as the formats say or as some writers leave them.
        { "WAV with a chunk of odd size and its pad byte", "padded.wav", [] { return wavWithOddChunk (true); }, Expect::plays, nullptr,
          [] { return asWav (wav16()); } },
        { "WAV with a chunk of odd size without its pad byte", "unpadded.wav", [] { return wavWithOddChunk (false); }, Expect::plays, nullptr,
          [] { return asWav (wav16()); } },
        { "AIFF with a chunk of odd size and its pad byte", "padded.aiff", [] { return aiffWithOddChunk (true); }, Expect::plays, nullptr,
          [] { return asAiff (aiff (2, frames, 16)); } },
        { "AIFF with a chunk of odd size without its pad byte", "unpadded.aiff", [] { return aiffWithOddChunk (false); }, Expect::plays,
          nullptr, [] { return asAiff (aiff (2, frames, 16)); } },

        // Rates that are no number of hertz read, said as what they are.
        { "AIFF whose rate is not a number", "nan.aiff", [] { return aiffOfRate (std::string ("\x7f\xff\xc0\0\0\0\0\0\0\0", 10)); },
          Expect::refused, "its sample rate is not a number" },
        { "AIFF whose rate is -44,100 Hz", "negative.aiff", [] { auto r = aiffRate44100(); r[0] = (char) (r[0] | 0x80); return aiffOfRate (r); },
          Expect::refused, "its sample rate is -44100 Hz" },
        { "AIFF whose rate is 0.5 Hz", "half.aiff", [] { return aiffOfRate (std::string ("\x3f\xfe\x80\0\0\0\0\0\0\0", 10)); },
          Expect::refused, "its sample rate is 0.5 Hz" },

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
// does the peak cache written for it. A file cut short says so in one line, with the reason
// given, when it is first opened, and never again.
void expectPlays (const juce::File& file, const juce::AudioBuffer<float>& reference, const char* cutShort = nullptr)
{
    ASSERT_GT (reference.getNumSamples(), 0);
    {
        LogCatcher log;
        ScopedAllocationCounter allocations;
        auto reader = AudioDataPart::openReader (file);
        ASSERT_NE (reader, nullptr) << log.lines.joinIntoString ("\n");
        EXPECT_LT (allocations.count(), 2000u) << "allocations to open it";
        if (cutShort == nullptr)
        {
            EXPECT_TRUE (log.lines.isEmpty()) << log.lines.joinIntoString ("\n");
        }
        else
        {
            EXPECT_EQ (log.lines.size(), 1) << log.lines.joinIntoString ("\n");
            EXPECT_TRUE (log.lines[0].startsWith ("Quelix: " + file.getFullPathName() + " is cut short: ")) << log.lines[0];
            EXPECT_TRUE (log.lines[0].contains (cutShort)) << log.lines[0];
            EXPECT_TRUE (log.lines[0].endsWith ("; the " + juce::String (reference.getNumSamples()) + " frames it holds are played."))
                << log.lines[0];
            EXPECT_NE (AudioDataPart::openReader (file), nullptr);
            EXPECT_EQ (log.lines.size(), 1) << log.lines.joinIntoString ("\n");
        }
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
            expectPlays (file, c.reference(), c.expect == Expect::playsCut ? c.reason : nullptr);
    }
}

// The chunk walk reads a chunk whose header takes the file's last 8 bytes: its refusal names that
// chunk, as it is, rather than one missing.
TEST (SampleLayout, AChunkWhoseHeaderEndsTheFileIsRead)
{
    registerFrameFormats();
    TempFolder temp;

    const auto riff = [] (const std::string& chunks) { return "RIFF" + le32 ((juce::uint32) chunks.size() + 4) + "WAVE" + chunks; };
    const auto form = [] (const std::string& chunks) { return "FORM" + be32 ((juce::uint32) chunks.size() + 4) + "AIFF" + chunks; };
    const auto wavChunks = wav16().substr (12), aiffChunks = aiff (2, frames, 16).substr (12);
    const auto fmt = wavChunks.substr (0, 24), data = wavChunks.substr (24);
    const auto comm = aiffChunks.substr (0, 26), ssnd = aiffChunks.substr (26);

    const struct
    {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        { "WAV whose empty sound data is written last", riff (fmt + "data" + le32 (0)), "it holds no sound" },
        { "WAV whose format chunk's header ends it", riff (data + "fmt " + le32 (16)), "it is damaged: its format chunk is cut short" },
        { "AIFF whose common chunk's header ends it", form (ssnd + "COMM" + be32 (18)), "it is damaged: its common chunk is cut short" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = temp.file ("last.wav");
        ASSERT_TRUE (write (file, c.bytes));
        EXPECT_EQ (SampleFileReader::whyNotRead (file), juce::String (c.reason));
    }
}
} // namespace vesk

namespace vesk
{
// The reader gives the front left and right first in every format, the two the engine plays (as
// its window's two channels; a mono file on both sides): Vorbis orders the channels of three to
// eight otherwise than WAV, AIFF and FLAC do, the centre between the fronts.
TEST (SampleLayout, TheFrontLeftAndRightAreReadFirstInEveryFormat)
{
    registerFrameFormats();
    TempFolder temp;

    struct Case
    {
        const char* name;
        std::function<juce::AudioFormat*()> format;
        int channels;
        int frontRight; // in the file's own order
    };
    const auto wavFormat = [] { return new juce::WavAudioFormat(); };
    const auto aiffFormat = [] { return new juce::AiffAudioFormat(); };
    const auto flacFormat = [] { return new juce::FlacAudioFormat(); };
    const auto oggFormat = [] { return new juce::OggVorbisAudioFormat(); };
    // (No Vorbis file of six channels: Debian's Vorbis encoder leaks a block at every setup of six.)
    const Case cases[] = {
        { "mono WAV", wavFormat, 1, 0 },          { "5.1 WAV", wavFormat, 6, 1 },          { "5.1 AIFF", aiffFormat, 6, 1 },
        { "5.1 FLAC", flacFormat, 6, 1 },         { "7.1 FLAC", flacFormat, 8, 1 },        { "stereo Ogg Vorbis", oggFormat, 2, 1 },
        { "3.0 Ogg Vorbis", oggFormat, 3, 2 },    { "quad Ogg Vorbis", oggFormat, 4, 1 },  { "5.0 Ogg Vorbis", oggFormat, 5, 2 },
        { "7.1 Ogg Vorbis", oggFormat, 8, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::unique_ptr<juce::AudioFormat> writer (c.format()), reader (c.format());
        const auto bytes = bytesOf (encode (std::move (*writer), tones (c.channels, frames)));
        const auto decoded = decode (std::move (*reader), bytes);
        const auto file = temp.file ("front" + juce::String (&c - cases));
        ASSERT_TRUE (write (file, bytes));

        auto sample = AudioDataPart::openReader (file);
        ASSERT_NE (sample, nullptr);
        juce::AudioBuffer<float> played (2, decoded.getNumSamples());
        ASSERT_TRUE (sample->read (&played, 0, played.getNumSamples(), 0, true, true));
        for (int i = 0; i < played.getNumSamples(); ++i)
        {
            ASSERT_EQ (played.getSample (0, i), decoded.getSample (0, i)) << "frame " << i;
            ASSERT_EQ (played.getSample (1, i), decoded.getSample (c.frontRight, i)) << "frame " << i;
        }
    }
}
} // namespace vesk

namespace vesk
{
namespace
{
// Read calls the calling thread has made, as the system counts them: the check and the cache's
// read run on it, and other threads' reads do not count.
juce::int64 readCalls()
{
    return vesk::test::ioCount ("/proc/thread-self/io", "syscr:");
}

// The bytes with the field at the offset, of the width given, set to the value's low bits.
void put (std::string& bytes, size_t offset, int width, bool bigEndian, juce::uint64 value)
{
    for (int i = 0; i < width; ++i)
        bytes.at (offset + (size_t) (bigEndian ? width - 1 - i : i)) = (char) (value >> (8 * i));
}

// What a file with a size near a limit plays.
enum class Size
{
    refused,  // it is refused
    whole,    // the size is not needed: it plays whole
    held,     // all ones, which streaming writers give for a length they don't know: it plays what the file holds
    cutShort, // a length past the file's end: it plays what the file holds, and says it is cut short
};

struct SizeField
{
    const char* name;
    std::function<std::string (juce::uint64)> bytes;
    std::function<Size (juce::uint64)> outcome;
    juce::int64 frames = 0; // for what plays
};

std::function<Size (juce::uint64)> always (Size s) { return [s] (juce::uint64) { return s; }; }
// All ones in the field's width is a length a writer did not know; any other length is past the end.
std::function<Size (juce::uint64)> heldOrCut (int width)
{
    const auto allOnes = width == 8 ? ~(juce::uint64) 0 : ((juce::uint64) 1 << (8 * width)) - 1;
    return [allOnes] (juce::uint64 v) { return (v & allOnes) == allOnes ? Size::held : Size::cutShort; };
}

// The FLAC with a padding block of 8 bytes after its stream information (its size at byte 43).
std::string flacWithPadding()
{
    auto flac = flacBytes();
    flac[4] = (char) (flac[4] & 0x7f);
    return flac.substr (0, 42) + "\x81" + std::string ("\0\0\x08", 3) + std::string (8, '\0') + flac.substr (42);
}

// The FLAC after an ID3v2 tag of 10 bytes, whose size is written in 7 bits a byte (at byte 6).
std::string flacAfterId3 (juce::uint64 size)
{
    const auto t = (juce::uint32) (size & 0x0fffffff);
    const char sizeBytes[] = { (char) ((t >> 21) & 0x7f), (char) ((t >> 14) & 0x7f), (char) ((t >> 7) & 0x7f), (char) (t & 0x7f) };
    return std::string ("ID3\x03\0\0", 6) + std::string (sizeBytes, 4) + std::string (10, '\0') + flacBytes();
}

// The Ogg Vorbis file with its nth page's position set.
std::string oggWithPosition (int n, juce::uint64 position)
{
    juce::MemoryBlock ogg (oggBytes().data(), oggBytes().size());
    int page = 0;
    editOggPages (ogg, [&] (OggPage& p) {
        if (page++ == n)
            setOggGranule (p, (juce::int64) position);
    });
    return bytesOf (ogg);
}

// The Ogg Vorbis file with the field of its identification header (on its first page, of one
// segment) at the offset set.
std::string oggWithIdField (size_t offset, juce::uint64 value)
{
    juce::MemoryBlock ogg (oggBytes().data(), oggBytes().size());
    bool first = true;
    editOggPages (ogg, [&] (OggPage& p) {
        if (std::exchange (first, false))
            for (int i = 0; i < 4; ++i)
                p.header[28 + offset + (size_t) i] = (juce::uint8) (value >> (8 * i));
    });
    return bytesOf (ogg);
}

std::vector<SizeField> sizeFields()
{
    const auto flacFrames = decode (juce::FlacAudioFormat(), flacBytes()).getNumSamples();
    const auto oggFrames = decode (juce::OggVorbisAudioFormat(), oggBytes()).getNumSamples();
    const auto field = [] (std::function<std::string()> base, size_t offset, int width, bool bigEndian) {
        return [base, offset, width, bigEndian] (juce::uint64 v) {
            auto bytes = base();
            put (bytes, offset, width, bigEndian, v);
            return bytes;
        };
    };
    const auto wav = [] { return wav16(); };
    const auto wavWithJunk = [] { return hostile_audio::wav (2, frames, 16, false, "junk" + le32 (4) + "abcd"); };
    const auto aiff = [] { return hostile_audio::aiff (2, frames, 16); };
    return {
        { "WAV: the RIFF size", field (wav, 4, 4, false), always (Size::whole), frames },
        { "WAV: the format chunk's size", field (wav, 16, 4, false), always (Size::refused) },
        { "WAV: the sound data's size", field (wav, 40, 4, false), heldOrCut (4), frames },
        { "WAV: a chunk's size before the sound data", field (wavWithJunk, 40, 4, false), always (Size::refused) },
        { "RF64: the ds64 chunk's size", field ([] { return bw64(); }, 16, 4, false), always (Size::refused) },
        { "RF64: the whole's size", field ([] { return bw64(); }, 20, 8, false), always (Size::whole), frames },
        { "RF64: the sound data's size", field ([] { return bw64(); }, 28, 8, false), heldOrCut (8), frames },
        { "RF64: the sound data's size, the sound data before the format", field ([] { return bw64 (true); }, 28, 8, false),
          always (Size::refused) },
        { "RF64: the frames' count", field ([] { return bw64(); }, 36, 8, false), always (Size::whole), frames },
        { "AIFF: the form's size", field (aiff, 4, 4, true), always (Size::whole), frames },
        { "AIFF: the common chunk's size", field (aiff, 16, 4, true), always (Size::refused) },
        { "AIFF: the frames' count", field (aiff, 22, 4, true), always (Size::whole), frames },
        { "AIFF: the sound data's size", field (aiff, 42, 4, true), always (Size::cutShort), frames },
        { "AIFF: the sound data's offset", field (aiff, 46, 4, true), always (Size::refused) },
        { "AIFF: the sound data's block size", field (aiff, 50, 4, true), always (Size::whole), frames },
        { "FLAC: the stream information's size", field (flacBytes, 5, 3, true), always (Size::refused) },
        { "FLAC: a metadata block's size", field (flacWithPadding, 43, 3, true), always (Size::refused) },
        { "FLAC: the largest block size", field (flacBytes, 10, 2, true), always (Size::whole), flacFrames },
        { "FLAC: the smallest and largest frame sizes", [] (juce::uint64 v) {
              auto flac = flacBytes();
              put (flac, 12, 3, true, v);
              put (flac, 15, 3, true, v);
              return flac;
          },
          always (Size::whole), flacFrames },
        { "FLAC: the frames' count",
          [] (juce::uint64 v) {
              auto flac = flacBytes();
              put (flac, 22, 4, true, v);
              flac[21] = (char) ((flac[21] & 0xf0) | ((v >> 32) & 0x0f));
              return flac;
          },
          always (Size::whole), flacFrames },
        { "FLAC: the size of an ID3v2 tag before it", flacAfterId3, always (Size::refused) },
        { "Ogg Vorbis: the last page's position", [] (juce::uint64 v) { return oggWithLastPosition ((juce::int64) v); }, always (Size::refused) },
        { "Ogg Vorbis: the first page's position", [] (juce::uint64 v) { return oggWithPosition (0, v); }, always (Size::whole), oggFrames },
        { "Ogg Vorbis: the first sound page's position", [] (juce::uint64 v) { return oggWithPosition (2, v); }, always (Size::refused) },
        { "Ogg Vorbis: the sample rate", [] (juce::uint64 v) { return oggWithIdField (12, v); }, always (Size::refused) },
        { "Ogg Vorbis: the nominal bit rate", [] (juce::uint64 v) { return oggWithIdField (20, v); }, always (Size::whole), oggFrames },
    };
}

constexpr juce::uint64 nearLimits[] = { 0x7fffffffffffffffull, 0x7ffffffffffffffeull, 0xffffffffffffffffull, 0xffffffffull };
} // namespace

// A size near 2^63 or 2^64, or 2^32 - 1, in any size field of any format is handled at once, in
// a few reads of the file (a walk by a size past the end took 2^31 steps): refused, read whole
// where the size is not needed, or read as what the file holds where it gives more (saying it is
// cut short, unless the size is all ones, which streaming writers give when they know none).
TEST (SampleSizes, SizesNearTheLimitsAreHandledAtOnce)
{
    registerFrameFormats();
    TempFolder temp;
    int n = 0;

    for (const auto& f : sizeFields())
        for (const auto value : nearLimits)
        {
            SCOPED_TRACE (juce::String (f.name) + " = 0x" + juce::String::toHexString ((juce::int64) value));
            const auto file = temp.file ("size" + juce::String (n++));
            ASSERT_TRUE (write (file, f.bytes (value)));

            const auto before = readCalls();
            const auto checked = checkSampleFile (file);
            EXPECT_LT (readCalls() - before, 100) << "read calls to check it";

            LogCatcher log;
            auto reader = AudioDataPart::openReader (file);
            const auto outcome = f.outcome (value);
            if (outcome == Size::refused)
            {
                EXPECT_TRUE (checked.isRefused());
                EXPECT_EQ (reader, nullptr);
                continue;
            }

            ASSERT_NE (reader, nullptr) << log.lines.joinIntoString ("\n");
            EXPECT_EQ (reader->lengthInSamples, f.frames);
            EXPECT_EQ (log.lines.size(), outcome == Size::cutShort ? 1 : 0) << log.lines.joinIntoString ("\n");
            if (outcome == Size::cutShort)
            {
                EXPECT_TRUE (log.lines[0].contains (" is cut short: ")) << log.lines[0];
            }
        }
}
} // namespace vesk

namespace vesk
{
namespace
{
// The bytes with the RIFF chunk of the id given (the first) a size given by the value's low bits.
std::string withChunkSize (const std::string& bytes, const char* id, juce::uint64 value)
{
    auto changed = bytes;
    put (changed, bytes.find (id, 12) + 4, 4, false, value);
    return changed;
}

// The cache with the text of its INFO entry of the id given replaced, its sizes kept right.
std::string withInfoText (const std::string& cache, const char* id, const std::string& text)
{
    const auto at = cache.find (id);
    const auto oldSize = juce::ByteOrder::littleEndianInt (cache.data() + at + 4);
    auto entry = text + std::string (1, '\0');
    entry.resize ((entry.size() + 1) & ~(size_t) 1, '\0');
    auto changed = cache.substr (0, at + 4) + le32 ((juce::uint32) entry.size()) + entry + cache.substr (at + 8 + ((oldSize + 1) & ~1u));
    const auto grown = (juce::uint32) (changed.size() - cache.size());
    const auto list = changed.find ("LIST");
    changed.replace (list + 4, 4, le32 (juce::ByteOrder::littleEndianInt (changed.data() + list + 4) + grown));
    changed.replace (4, 4, le32 ((juce::uint32) changed.size() - 8));
    return changed;
}
} // namespace

// The same of a peak cache: one whose sizes or length say more than it holds is not read, but
// for a sound data's size past its end, read as what it holds; each at once.
TEST (SampleSizes, APeakCacheOfSizesNearTheLimitsIsReadAsItHolds)
{
    registerFrameFormats();
    TempFolder temp;
    const auto audio = temp.file ("loop.wav");
    ASSERT_TRUE (write (audio, wav16()));
    const PeakCacheFile cache (audio);
    juce::AudioBuffer<float> peaks (2, (int) PeakScanner::getNumPeakFrames (frames));
    peaks.clear();
    ASSERT_TRUE (cache.write (peaks, 44100.0));
    juce::MemoryBlock written;
    ASSERT_TRUE (cache.getFile().loadFileAsData (written));
    const auto whole = bytesOf (written);
    const auto covered = (juce::int64) peaks.getNumSamples() / 2 * PeakScanner::framesPerBlock;

    const auto decimal = [] (juce::uint64 v) { return juce::String (v).toStdString(); };
    struct Field
    {
        const char* name;
        std::function<std::string (juce::uint64)> bytes;
        bool read;
    };
    const Field fields[] = {
        { "the frames it covers", [&] (juce::uint64 v) { return withInfoText (whole, juce::WavAudioFormat::riffInfoLength, decimal (v)); }, false },
        { "the INFO list's size", [&] (juce::uint64 v) { return withChunkSize (whole, "LIST", v); }, false },
        { "the format chunk's size", [&] (juce::uint64 v) { return withChunkSize (whole, "fmt ", v); }, false },
        { "the sound data's size", [&] (juce::uint64 v) { return withChunkSize (whole, "data", v); }, true },
    };

    for (const auto& f : fields)
        for (const auto value : nearLimits)
        {
            SCOPED_TRACE (juce::String (f.name) + " = 0x" + juce::String::toHexString ((juce::int64) value));
            ASSERT_TRUE (write (cache.getFile(), f.bytes (value)));
            const auto before = readCalls();
            juce::AudioBuffer<float> read;
            EXPECT_EQ (cache.read (read, 2, std::numeric_limits<juce::int64>::max()), f.read ? covered : -1);
            EXPECT_LT (readCalls() - before, 100) << "read calls to read it";
        }
}
} // namespace vesk
