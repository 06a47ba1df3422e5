#include "instrument/AudioFixtures.h"
#include "instrument/sample/AudioDataPart.h"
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
    const char* name;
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
        { "16", 16, {} },       { "192", 192, {} },     { "256", 256, {} },     { "384", 384, {} },       { "576", 576, {} },
        { "1000", 1000, {} },   { "1152", 1152, {} },   { "2304", 2304, {} },   { "4096", 4096, {} },     { "4608", 4608, {} },
        { "12345", 12345, {} }, { "16384", 16384, {} }, { "32768", 32768, {} }, { "65535", 65535, {} },
        { "variable", 0, { 1152, 192, 4608, 300, 4096, 577, 16, 2000, 65535 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("block size " + std::string (c.name));
        const auto file = temp.file (juce::String (c.name) + ".flac");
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
} // namespace vesk
