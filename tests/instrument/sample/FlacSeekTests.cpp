#include "instrument/AudioFixtures.h"
#include "instrument/sample/AudioDataPart.h"
#include "instrument/sample/SampleFileCheck.h"
#include "support/FlacStreams.h"

#include <gtest/gtest.h>

namespace vesk
{
using namespace vesk::testing;

namespace
{
// Three seconds of stereo at 44.1 kHz: two blocks of the largest size, and a short one.
constexpr int fileFrames = 3 * 44100;
constexpr int readFrames = 1000;

struct BlockCase
{
    int blockSize = 0;               // a stream of one block size,
    std::vector<int> variableSizes;  // or of these in turn
};

// The positions a first read starts at: spread over the whole file (the last reads past its
// end), and at, before and after the starts of a few blocks.
std::vector<int> positionsFor (int blockSize)
{
    std::vector<int> positions;
    for (int k = 0; k < 60; ++k)
        positions.push_back ((int) ((juce::int64) k * (fileFrames - 1) / 59));
    for (const int block : { 1, 3, 7 })
        for (const int offset : { -1, 0, 1, 511, 513 })
            if (const auto p = block * blockSize + offset; p > 0 && p < fileFrames)
                positions.push_back (p);
    return positions;
}

juce::AudioBuffer<float> readAt (const juce::File& file, int position, int count)
{
    juce::AudioBuffer<float> audio (2, count);
    audio.clear();
    if (auto reader = AudioDataPart::openReader (file))
        reader->read (&audio, 0, count, position, true, true);
    return audio;
}
} // namespace

// Every first read after a seek, in streams of any block size the format allows, holds the frames
// that reading the file from its start finds there.
TEST (FlacSeeks, EveryFirstReadAfterASeekHoldsTheFilesFrames)
{
    registerFrameFormats();
    TempFolder temp;
    const auto audio = makeSignal (2, fileFrames);

    const BlockCase cases[] = {
        { 16, {} },    { 192, {} },   { 256, {} },   { 384, {} },   { 576, {} },   { 1000, {} },  { 1152, {} },
        { 2304, {} },  { 4096, {} },  { 4608, {} },  { 12345, {} }, { 16384, {} }, { 32768, {} }, { 65535, {} },
        { 0, { 1152, 192, 4608, 300, 4096, 577, 16, 2000, 65535 } },
    };

    for (const auto& c : cases)
    {
        const auto name = c.blockSize > 0 ? std::to_string (c.blockSize) : std::string ("variable");
        SCOPED_TRACE ("block size " + name);
        const auto file = temp.file (name + ".flac");
        const auto bytes = c.blockSize > 0 ? flac_streams::encode (audio, c.blockSize) : flac_streams::encodeVariable (audio, c.variableSizes);
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

        const auto whole = readAt (file, 0, fileFrames);
        ASSERT_GT (whole.getMagnitude (0, fileFrames), 0.5f);

        int wrong = 0, silent = 0, reads = 0;
        for (const auto position : positionsFor (c.blockSize > 0 ? c.blockSize : 1152))
        {
            ++reads;
            const auto read = readAt (file, position, readFrames);
            const auto inFile = juce::jmin (readFrames, fileFrames - position);
            bool same = true;
            for (int ch = 0; ch < 2 && same; ++ch)
                for (int i = 0; i < readFrames && same; ++i)
                    same = read.getSample (ch, i) == (i < inFile ? whole.getSample (ch, position + i) : 0.0f);
            wrong += same ? 0 : 1;
            silent += read.getMagnitude (0, readFrames) == 0.0f ? 1 : 0;
        }
        EXPECT_EQ (wrong, 0) << wrong << " of " << reads << " first reads differ from the file, " << silent << " of them silent";
    }
}

namespace
{
using flac_streams::GeneratedStream;

struct LargeStreamCase
{
    const char* name;
    GeneratedStream::Layout layout;
    // Read through the check and its view, as the instrument reads a file, or by the decoder
    // alone.
    bool throughTheCheck = true;
};

std::unique_ptr<juce::AudioFormatReader> openLargeStream (const LargeStreamCase& c)
{
    juce::FlacAudioFormat flac;
    if (! c.throughTheCheck)
        return std::unique_ptr<juce::AudioFormatReader> (flac.createReaderFor (new GeneratedStream (c.layout), true));

    GeneratedStream file (c.layout);
    const auto checked = sample_check::checkFlac (file, file.getTotalLength(), 0);
    EXPECT_EQ (checked.refusal, "");
    EXPECT_EQ (checked.layout.maxFrames, file.getTotalFrames());
    if (checked.isRefused())
        return nullptr;

    // The file's bytes read through a buffer, as a file is.
    auto view = checked.view.open (std::make_unique<juce::BufferedInputStream> (new GeneratedStream (c.layout), 1 << 16, true));
    return std::unique_ptr<juce::AudioFormatReader> (flac.createReaderFor (view.release(), true));
}
} // namespace

// In a stream whose frames lie past 2 GiB and 4 GiB, a read after a seek to any of them holds the
// frames there: at the start, in the middle and at the end of blocks on each side of those bounds.
TEST (FlacSeeks, ReadsAfterSeeksPastTwoAndFourGiBHoldTheStreamsFrames)
{
    constexpr juce::int64 gib = (juce::int64) 1 << 30;
    const LargeStreamCase cases[] = {
        // Two hours of six channels of 24 bits at 48 kHz (5.8 GiB), as the instrument reads it.
        { "6 channels of 24 bits, through the check", { 6, 24, 4608, 75000 }, true },
        // More than 2^32 frames (4.2 GiB of mono 8-bit): the check refuses so many, so the decoder
        // reads the stream alone.
        { "2^32 frames and more, the decoder alone", { 1, 8, 4096, 1100000 }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        GeneratedStream file (c.layout);
        const auto totalBytes = file.getTotalLength();
        const auto totalFrames = file.getTotalFrames();
        ASSERT_GT (totalBytes, 4 * gib);

        auto reader = openLargeStream (c);
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->lengthInSamples, totalFrames);

        const int channels = c.layout.channels, blockSize = c.layout.blockSize;
        std::vector<std::vector<int>> read ((size_t) channels, std::vector<int> ((size_t) readFrames));
        std::vector<int*> pointers;
        for (auto& channel : read)
            pointers.push_back (channel.data());

        juce::StringArray wrong;
        int reads = 0;
        // The blocks that hold a byte at 1 and 3 GiB, the last blocks that start before 2 and
        // 4 GiB and the first ones that start there or after, and the last block.
        std::vector<juce::int64> blocks;
        for (const auto byte : { gib, 2 * gib, 3 * gib, 4 * gib, totalBytes })
            blocks.push_back (file.blockAt (byte - 1));
        blocks.insert (blocks.begin() + 2, blocks[1] + 1);
        blocks.insert (blocks.begin() + 5, blocks[4] + 1);

        for (const auto block : blocks)
        {
            const auto first = block * blockSize;
            for (const auto position : { first, first + blockSize / 2 + 7, first + blockSize - 100 })
            {
                ++reads;
                for (auto& channel : read)
                    std::fill (channel.begin(), channel.end(), 0);
                reader->read (pointers.data(), channels, position, readFrames, false);

                const auto inStream = (int) juce::jmin ((juce::int64) readFrames, totalFrames - position);
                bool same = true;
                for (int ch = 0; ch < channels && same; ++ch)
                    for (int i = 0; i < readFrames && same; ++i)
                        same = read[(size_t) ch][(size_t) i]
                            == (i < inStream ? GeneratedStream::sampleAt (position + i, ch, c.layout.bitsPerSample) << (32 - c.layout.bitsPerSample) : 0);
                if (! same)
                    wrong.add ("frame " + juce::String (position) + " (byte " + juce::String (file.offsetOfBlock (position / blockSize)) + ")");
            }
        }
        EXPECT_TRUE (wrong.isEmpty()) << wrong.size() << " of " << reads << " reads after a seek differ from the stream: "
                                      << wrong.joinIntoString (", ");
    }
}
} // namespace vesk
