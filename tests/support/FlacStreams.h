#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <vector>

// FLAC streams for the tests of the decoder: of 16-bit samples made by libFLAC's encoder with the
// block sizes asked for, which JUCE's writer does not let one choose, and streams of many
// gigabytes made as they are read.
namespace flac_streams
{
// The audio in blocks of blockSize frames (16 to 65,535), the last one shorter.
juce::MemoryBlock encode (const juce::AudioBuffer<float>& audio, int blockSize);

// The audio in blocks whose sizes are taken from the list in turn: a stream of variable block
// size, each frame numbered by its first sample.
juce::MemoryBlock encodeVariable (const juce::AudioBuffer<float>& audio, const std::vector<int>& blockSizes);

// A FLAC stream of any length that is never held whole: the stream information, then frames of
// one block size whose samples are stored verbatim, each made when it is read. A stream of many
// gigabytes costs a frame's bytes, and a decoder reading it sees an ordinary file.
class GeneratedStream : public juce::InputStream
{
public:
    struct Layout
    {
        int channels = 2;
        int bitsPerSample = 16; // 8, 16 or 24
        int blockSize = 4096;
        juce::int64 blocks = 0; // all of blockSize frames
    };

    explicit GeneratedStream (const Layout& layout);

    // The sample of a channel at a frame: a hash of the two, so that frames read from elsewhere
    // differ from it, positive, and with no byte of 0xff (no frame's samples hold a frame's
    // sync code).
    static int sampleAt (juce::int64 frame, int channel, int bitsPerSample);

    juce::int64 getTotalFrames() const { return layout.blocks * layout.blockSize; }
    // Where the frame of the block starts in the stream (block == blocks: where the stream ends).
    juce::int64 offsetOfBlock (juce::int64 block) const;
    // The block whose frame holds the byte at the offset (the first one for the offsets of the
    // stream information).
    juce::int64 blockAt (juce::int64 offset) const;

    juce::int64 getTotalLength() override { return offsetOfBlock (layout.blocks); }
    juce::int64 getPosition() override { return position; }
    bool isExhausted() override { return position >= getTotalLength(); }
    bool setPosition (juce::int64 newPosition) override;
    int read (void* dest, int maxBytes) override;

private:
    const std::vector<std::uint8_t>& frameOfBlock (juce::int64 block);

    const Layout layout;
    std::vector<std::uint8_t> head;
    juce::int64 position = 0;
    juce::int64 cachedBlock = -1;
    std::vector<std::uint8_t> cachedFrame;
};
} // namespace flac_streams
