#include "instrument/AudioFixtures.h"
#include "instrument/engine/Scratcher.h"
#include "instrument/sample/AudioDataOverviewImage.h"
#include "instrument/sample/AudioDataPart.h"
#include "instrument/sample/AudioPart.h"
#include "instrument/sample/PeakCacheFile.h"
#include "instrument/sample/SampleFileReader.h"
#include "support/HostileAudio.h"
#include "support/LogCatcher.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vesk
{
using namespace vesk::testing;
using namespace hostile_audio;

namespace
{
constexpr int channels = 2;
constexpr int frames = 700;

enum class Kind
{
    wav,           // format tag 1
    extensibleWav, // WAVE_FORMAT_EXTENSIBLE, PCM sub-format
    aiff,          // big-endian
    aifcSowt,      // AIFF-C, little-endian
};

// How a file holds its integer samples.
struct SampleLayoutCase
{
    Kind kind;
    int bits;      // the sample's own
    int bytes;     // the whole bytes that hold each
    int bitsField; // the header's bits per sample (WAV: the extensible container's)
    int validField = -1;      // an extensible WAV's valid bits; -1: bits
    int blockAlignField = -1; // a WAV's bytes per frame; -1: channels x bytes

    juce::String name() const
    {
        const char* kinds[] = { "WAV", "extensible WAV", "AIFF", "AIFF-C sowt" };
        auto name = juce::String (kinds[(int) kind]) + " of " + juce::String (bits) + " bits in " + juce::String (bytes)
                  + " bytes, header's bits " + juce::String (bitsField);
        if (validField >= 0)
            name << ", valid bits " << validField;
        if (blockAlignField >= 0)
            name << ", block " << blockAlignField;
        return name;
    }
};

// A number that differs in every frame and channel.
juce::uint32 scramble (int frame, int channel, juce::uint32 salt)
{
    auto x = (juce::uint32) (frame * 2654435761u) ^ (juce::uint32) (channel * 40503u) ^ salt;
    x ^= x >> 15;
    x *= 0x2c1b3c6du;
    x ^= x >> 12;
    return x;
}

// The sample of the frame, a signed integer of the bits given: full scale down and up first (up
// and down in the second channel), then 0 and -1, then values from all over the range.
int sampleAt (int frame, int channel, int bits)
{
    const auto lowest = -((juce::int64) 1 << (bits - 1));
    const auto highest = -lowest - 1;
    switch (frame)
    {
        case 0: return (int) (channel == 0 ? lowest : highest);
        case 1: return (int) (channel == 0 ? highest : lowest);
        case 2: return 0;
        case 3: return -1;
        default: return (int) scramble (frame, channel, 0x9e3779b9u) >> (32 - bits);
    }
}

// What it reads as: a sample of b bits at the scale of every size, full scale down at -1.0.
float expectedAt (int frame, int channel, int bits)
{
    return (float) std::ldexp ((double) sampleAt (frame, channel, bits), 1 - bits);
}

// The sound: each sample in the highest bits of its bytes, with bits of noise below it. A WAV's
// samples of one byte are unsigned.
std::string soundOf (const SampleLayoutCase& c)
{
    const bool bigEndian = c.kind == Kind::aiff;
    const bool offsetBinary = (c.kind == Kind::wav || c.kind == Kind::extensibleWav) && c.bytes == 1;
    const int containerBits = 8 * c.bytes;
    const int padBits = containerBits - c.bits;
    std::string sound;
    for (int i = 0; i < frames; ++i)
        for (int ch = 0; ch < channels; ++ch)
        {
            auto word = (juce::uint64) (juce::uint32) sampleAt (i, ch, c.bits) << padBits;
            word |= scramble (i, ch, 0x5bd1e995u) & (((juce::uint64) 1 << padBits) - 1);
            word &= ((juce::uint64) 1 << containerBits) - 1;
            if (offsetBinary)
                word ^= 0x80;
            for (int b = 0; b < c.bytes; ++b)
                sound += (char) (word >> (8 * (bigEndian ? c.bytes - 1 - b : b)));
        }
    return sound;
}

std::string fileOf (const SampleLayoutCase& c)
{
    const auto sound = soundOf (c);
    if (c.kind == Kind::aiff || c.kind == Kind::aifcSowt)
    {
        auto comm = be16 (channels) + be32 (frames) + be16 ((juce::uint32) c.bitsField) + aiffRate44100();
        if (c.kind == Kind::aifcSowt)
            comm += "sowt" + std::string (2, '\0');
        const auto body = std::string (c.kind == Kind::aifcSowt ? "AIFC" : "AIFF") + "COMM" + be32 ((juce::uint32) comm.size()) + comm
                        + "SSND" + be32 ((juce::uint32) sound.size() + 8) + be32 (0) + be32 (0) + sound;
        return "FORM" + be32 ((juce::uint32) body.size()) + body;
    }

    const auto blockAlign = (juce::uint32) (c.blockAlignField >= 0 ? c.blockAlignField : channels * c.bytes);
    const bool extensible = c.kind == Kind::extensibleWav;
    auto fmt = le16 (extensible ? 0xfffe : 1) + le16 (channels) + le32 (44100) + le32 (44100 * blockAlign) + le16 (blockAlign)
             + le16 ((juce::uint32) c.bitsField);
    if (extensible)
        fmt += le16 (22) + le16 ((juce::uint32) (c.validField >= 0 ? c.validField : c.bits)) + le32 (3)
             + std::string ("\x01\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71", 16);
    const auto body = "WAVEfmt " + le32 ((juce::uint32) fmt.size()) + fmt + "data" + le32 ((juce::uint32) sound.size()) + sound;
    return "RIFF" + le32 ((juce::uint32) body.size()) + body;
}

// Every size from 1 to 32 bits in as few bytes as hold it, in each kind of file; and the
// containers WAV's block and extensible format make wider.
std::vector<SampleLayoutCase> layouts()
{
    std::vector<SampleLayoutCase> all;
    for (const auto kind : { Kind::wav, Kind::extensibleWav, Kind::aiff, Kind::aifcSowt })
        for (int bits = 1; bits <= 32; ++bits)
        {
            const int bytes = (bits + 7) / 8;
            all.push_back ({ kind, bits, bytes, kind == Kind::extensibleWav ? 8 * bytes : bits });
        }

    all.insert (all.end(), {
        { Kind::wav, 20, 4, 20 },                // a block of 4 bytes a sample
        { Kind::wav, 24, 4, 24 },
        { Kind::wav, 12, 2, 12, -1, 2 },         // a block too small for the samples: as few bytes as hold them
        { Kind::wav, 12, 2, 12, -1, 0 },
        { Kind::wav, 20, 3, 20, -1, 2 * 5 },     // a block of 5 bytes a sample is no container
        { Kind::wav, 7, 1, 7, -1, 2 * 2 },       // samples of up to 8 bits are one unsigned byte
        { Kind::extensibleWav, 20, 4, 32 },      // 20 valid bits in 32
        { Kind::extensibleWav, 12, 3, 24 },
        { Kind::extensibleWav, 8, 2, 16 },       // a signed container of 16 bits
        { Kind::extensibleWav, 24, 3, 24, 0 },   // valid bits not given: all of them
        { Kind::extensibleWav, 16, 2, 16, 20 },  // more valid bits than the container's: all of them
    });
    return all;
}

// It reads at full scale, the padding below each sample left out, and says its own size.
void expectReadsAsWritten (const juce::File& file, const SampleLayoutCase& c)
{
    LogCatcher log;
    auto reader = AudioDataPart::openReader (file);
    ASSERT_NE (reader, nullptr) << log.lines.joinIntoString ("\n");
    EXPECT_TRUE (log.lines.isEmpty()) << log.lines.joinIntoString ("\n");
    EXPECT_EQ ((int) reader->bitsPerSample, c.bits);
    EXPECT_FALSE (reader->usesFloatingPointData);
    ASSERT_EQ ((int) reader->numChannels, channels);
    ASSERT_EQ (reader->lengthInSamples, frames);

    juce::AudioBuffer<float> read (channels, frames);
    read.clear();
    ASSERT_TRUE (reader->read (&read, 0, frames, 0, true, true));
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < frames; ++i)
            ASSERT_EQ (read.getSample (ch, i), expectedAt (i, ch, c.bits)) << "channel " << ch << " frame " << i;
}
} // namespace

TEST (SampleBitDepths, EverySizeFromOneTo32BitsReadsFromItsContainer)
{
    registerFrameFormats();
    TempFolder temp;

    int n = 0;
    for (const auto& c : layouts())
    {
        SCOPED_TRACE (c.name());
        const auto file = temp.file ("size" + juce::String (n++) + (c.kind == Kind::aiff || c.kind == Kind::aifcSowt ? ".aif" : ".wav"));
        ASSERT_TRUE (write (file, fileOf (c)));
        expectReadsAsWritten (file, c);
    }
}

// A sample size no container holds, or a float size other than 32 bits, is refused saying so.
TEST (SampleBitDepths, SizesPastTheContainersAreRefusedSayingWhatIsRead)
{
    registerFrameFormats();
    TempFolder temp;

    const struct
    {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        { "wav0.wav", wav (2, 100, 0), "its samples are 0-bit integer, and integers of 1 to 32 bits and 32-bit floats are read" },
        { "wav33.wav", wav (2, 100, 33), "its samples are 33-bit integer" },
        { "aiff0.aif", aiff (2, 100, 0), "its samples are 0-bit integer" },
        { "aiff33.aif", aiff (2, 100, 33), "its samples are 33-bit integer" },
        { "float16.wav", wav (2, 100, 16, true), "its samples are 16-bit float" },
        { "extensible40.wav", fileOf ({ Kind::extensibleWav, 32, 5, 40 }), "its samples are 40-bit integer" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = temp.file (c.name);
        ASSERT_TRUE (write (file, c.bytes));
        LogCatcher log;
        EXPECT_EQ (AudioDataPart::openReader (file), nullptr);
        ASSERT_EQ (log.lines.size(), 1);
        EXPECT_TRUE (log.lines[0].contains (c.reason)) << log.lines[0];
    }
}

// Samples of 12 and 20 bits load as a sample: the overview and its peak cache reach full scale,
// and the instrument's window holds the sound at full scale.
TEST (SampleBitDepths, TwelveAndTwentyBitSamplesDrawAndPlayAtFullScale)
{
    registerFrameFormats();
    TempFolder temp;

    const SampleLayoutCase cases[] = {
        { Kind::aiff, 12, 2, 12 },
        { Kind::wav, 20, 3, 20 },
        { Kind::extensibleWav, 20, 4, 32 },
    };

    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name());
        const auto file = temp.file ("full" + juce::String (n++) + (c.kind == Kind::aiff ? ".aif" : ".wav"));
        ASSERT_TRUE (write (file, fileOf (c)));
        const auto highest = expectedAt (1, 0, c.bits);

        {
            AudioPart client (true);
            ASSERT_TRUE (client.setFile (file, true, true));
            EXPECT_EQ (client.getPart()->getBitsPerSample(), c.bits);
            auto* overview = client.getPart()->getOverview();
            ASSERT_NE (overview, nullptr);
            ASSERT_TRUE (waitForOverview (*overview, 20000));
            overview->waitForScan (-1);
            for (int ch = 0; ch < channels; ++ch)
            {
                EXPECT_EQ (overview->getPeaks()->getSample (ch, 0), -1.0f);
                EXPECT_EQ (overview->getPeaks()->getSample (ch, 1), highest);
            }

            juce::AudioBuffer<float> cached;
            ASSERT_EQ (PeakCacheFile (file).read (cached, channels, frames), frames);
            for (int ch = 0; ch < channels; ++ch)
            {
                EXPECT_NEAR (cached.getSample (ch, 0), -1.0f, 1.0f / 16384.0f);
                EXPECT_NEAR (cached.getSample (ch, 1), highest, 1.0f / 16384.0f);
            }
        }

        Scratcher engine;
        engine.prepare (44100.0);
        engine.loadFile (file);
        const auto window = engine.copyWindow();
        for (int ch = 0; ch < channels; ++ch)
        {
            const auto range = juce::FloatVectorOperations::findMinAndMax (window.getReadPointer (ch), window.getNumSamples());
            EXPECT_EQ (range.getStart(), -1.0f);
            EXPECT_EQ (range.getEnd(), highest);
        }
    }
}
} // namespace vesk
