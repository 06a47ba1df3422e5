// The check of a FLAC stream: its metadata blocks are walked by their headers only, its stream
// information is checked, and its length is taken from its last frame's header, so that a
// stream information that gives none (as streaming writers leave it) or a wrong one costs no
// decoding of the whole file. The decoder is given the stream information alone, with that
// length, and the frames.
#include "instrument/sample/SampleFileCheck.h"

#include <array>
#include <cstring>

namespace vesk::sample_check
{
namespace
{
struct StreamInfo
{
    int minBlockSize = 0;
    int maxBlockSize = 0;
    int sampleRate = 0;
    int numChannels = 0;
    int bitsPerSample = 0;
    juce::int64 totalFrames = 0;
};

StreamInfo parseStreamInfo (const juce::uint8* b)
{
    StreamInfo info;
    info.minBlockSize = (b[0] << 8) | b[1];
    info.maxBlockSize = (b[2] << 8) | b[3];
    info.sampleRate = (b[10] << 12) | (b[11] << 4) | (b[12] >> 4);
    info.numChannels = ((b[12] >> 1) & 7) + 1;
    info.bitsPerSample = (((b[12] & 1) << 4) | (b[13] >> 4)) + 1;
    info.totalFrames = ((juce::int64) (b[13] & 0x0f) << 32) | (juce::int64) juce::ByteOrder::bigEndianInt (b + 14);
    return info;
}

const std::array<juce::uint8, 256>& crc8Table()
{
    static const auto table = []
    {
        std::array<juce::uint8, 256> t {};
        for (int i = 0; i < 256; ++i)
        {
            auto crc = (juce::uint8) i;
            for (int bit = 0; bit < 8; ++bit)
                crc = (juce::uint8) ((crc & 0x80) != 0 ? (crc << 1) ^ 0x07 : crc << 1);
            t[(size_t) i] = crc;
        }
        return t;
    }();
    return table;
}

struct FrameHeader
{
    bool variableBlockSize = false;
    // The frame's number in a stream of fixed block size, else its first sample's.
    juce::int64 number = 0;
    int blockSize = 0;
};

// A frame header at p (n bytes available) that agrees with the stream information, with a
// correct checksum.
bool parseFrameHeader (const juce::uint8* p, size_t n, const StreamInfo& info, FrameHeader& header)
{
    if (n < 6 || p[0] != 0xff || (p[1] & 0xfe) != 0xf8)
        return false;

    const int blockCode = p[2] >> 4, rateCode = p[2] & 15, channelCode = p[3] >> 4, sizeCode = (p[3] >> 1) & 7;
    if (blockCode == 0 || rateCode == 15 || channelCode > 10 || sizeCode == 3 || (p[3] & 1) != 0)
        return false;
    if ((channelCode < 8 ? channelCode + 1 : 2) != info.numChannels)
        return false;

    static const int bitsOfSizeCode[] = { 0, 8, 12, 0, 16, 20, 24, 32 };
    if (sizeCode != 0 && bitsOfSizeCode[sizeCode] != info.bitsPerSample)
        return false;

    // The frame's or sample's number, coded as UTF-8 is (up to 36 bits in 7 bytes).
    size_t i = 4;
    const int first = p[i++];
    int ones = 0;
    while (ones < 8 && (first & (0x80 >> ones)) != 0)
        ++ones;
    if (ones == 1 || ones == 8)
        return false;
    const int more = ones == 0 ? 0 : ones - 1;
    auto number = (juce::uint64) (ones == 0 ? first : first & (0x7f >> ones));

    header.variableBlockSize = (p[1] & 1) != 0;
    if (! header.variableBlockSize && more > 5)
        return false;

    for (int k = 0; k < more; ++k)
    {
        if (i >= n || (p[i] & 0xc0) != 0x80)
            return false;
        number = (number << 6) | (juce::uint64) (p[i++] & 0x3f);
    }

    int blockSize = 0;
    if (blockCode == 1)
        blockSize = 192;
    else if (blockCode <= 5)
        blockSize = 576 << (blockCode - 2);
    else if (blockCode == 6)
    {
        if (i >= n)
            return false;
        blockSize = p[i++] + 1;
    }
    else if (blockCode == 7)
    {
        if (i + 1 >= n)
            return false;
        blockSize = ((p[i] << 8) | p[i + 1]) + 1;
        i += 2;
    }
    else
        blockSize = 256 << (blockCode - 8);

    static const int rateOfCode[] = { 0, 88200, 176400, 192000, 8000, 16000, 22050, 24000, 32000, 44100, 48000, 96000 };
    int rate = rateCode <= 11 ? rateOfCode[rateCode] : 0;
    if (rateCode >= 12)
    {
        const size_t bytes = rateCode == 12 ? 1 : 2;
        if (i + bytes > n)
            return false;
        const int value = bytes == 1 ? p[i] : (p[i] << 8) | p[i + 1];
        rate = rateCode == 12 ? value * 1000 : (rateCode == 13 ? value : value * 10);
        i += bytes;
    }
    if (rate != 0 && rate != info.sampleRate)
        return false;

    if (i >= n || blockSize > info.maxBlockSize)
        return false;

    juce::uint8 crc = 0;
    for (size_t k = 0; k < i; ++k)
        crc = crc8Table()[(size_t) (crc ^ p[k])];
    if (crc != p[i])
        return false;

    header.number = (juce::int64) number;
    header.blockSize = blockSize;
    return true;
}

// FLAC's checksum of a frame (CRC-16, polynomial 0x8005), over the frame with its own
// checksum at its end: 0 when the frame is whole.
juce::uint16 frameChecksum (const juce::uint8* p, size_t n)
{
    juce::uint32 crc = 0;
    for (size_t k = 0; k < n; ++k)
    {
        crc ^= (juce::uint32) p[k] << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) != 0 ? (crc << 1) ^ 0x8005 : crc << 1;
    }
    return (juce::uint16) crc;
}

// Where a stream's frames end, by its last frame's header.
struct LastFrame
{
    // The frames before the last, and with it; -1 when it isn't found near the end.
    juce::int64 start = -1;
    juce::int64 end = -1;
    // Whether it ends at the end of the file (or of a tag of 128 bytes after it) with its
    // checksum: a file cut off in it holds only part of it, which decodes as nothing.
    bool whole = false;
};

// A stream's last frame, or none when its header isn't found near the end of the file. A header
// is taken only when the one before it agrees with it (its number and block size lead to it),
// or when it is the first frame: a checksummed header a frame's data may hold by chance is not
// taken for the last.
LastFrame findLastFrame (juce::InputStream& in, juce::int64 size, juce::int64 framesStart, const StreamInfo& info)
{
    // The largest frame a stream of these block sizes can hold, in bytes: samples stored
    // verbatim (a side channel one bit wider), with room for the headers. (The stream
    // information may give less, or more, than its frames take.) A few tags after the frames are
    // passed over.
    const auto bytesPerSample = (juce::int64) (info.bitsPerSample + 8) / 8;
    const auto maxFrameBytes = (juce::int64) info.maxBlockSize * info.numChannels * bytesPerSample + 16 + 4 * info.numChannels + 64;
    constexpr juce::int64 tagBytes = 64 << 10;
    const auto window = juce::jmin (size - framesStart, 2 * maxFrameBytes + tagBytes);

    juce::HeapBlock<juce::uint8> bytes ((size_t) window);
    const auto windowStart = size - window;
    if (! readAt (in, windowStart, bytes.get(), (int) window))
        return {};

    const auto whole = [&bytes, window] (juce::int64 at) {
        constexpr juce::int64 id3v1Bytes = 128;
        const auto withoutTag = window - id3v1Bytes;
        return frameChecksum (bytes + at, (size_t) (window - at)) == 0
            || (withoutTag > at && std::memcmp (bytes + withoutTag, "TAG", 3) == 0
                && frameChecksum (bytes + at, (size_t) (withoutTag - at)) == 0);
    };

    // Headers that a frame's data holds by chance are rare; a file made of them gives up soon.
    int candidates = 0;
    constexpr int maxCandidates = 16;

    for (auto i = window - 2; i >= 0; --i)
    {
        FrameHeader last;
        if (bytes[i] != 0xff || ! parseFrameHeader (bytes + i, (size_t) (window - i), info, last))
            continue;

        if (windowStart + i == framesStart)
            return last.number == 0 ? LastFrame { 0, last.blockSize, whole (i) } : LastFrame {};

        if (++candidates > maxCandidates)
            return {};

        for (auto j = i - 1; j >= 0 && j >= i - maxFrameBytes; --j)
        {
            FrameHeader before;
            if (bytes[j] != 0xff || ! parseFrameHeader (bytes + j, (size_t) (window - j), info, before)
                || before.variableBlockSize != last.variableBlockSize)
                continue;

            if (last.variableBlockSize && before.number + before.blockSize == last.number)
                return { last.number, last.number + last.blockSize, whole (i) };
            if (! last.variableBlockSize && before.number + 1 == last.number)
                return { last.number * before.blockSize, last.number * before.blockSize + last.blockSize, whole (i) };
        }
    }

    return {};
}
} // namespace

CheckedSampleFile checkFlac (juce::InputStream& in, juce::int64 size, juce::int64 start)
{
    CheckedSampleFile result;
    const auto refuse = [&result] (const juce::String& why) { result.refusal = why; return result; };

    juce::uint8 streamInfo[34] {};
    bool first = true, last = false;
    auto position = start + 4;

    while (! last)
    {
        juce::uint8 header[4] {};
        if (! readAt (in, position, header, 4))
            return refuse (first ? "it is damaged: it has no stream information" : "it holds no sound: it has no audio frames");

        last = (header[0] & 0x80) != 0;
        const int type = header[0] & 0x7f;
        const auto length = ((juce::int64) header[1] << 16) | (header[2] << 8) | header[3];
        if (position + 4 + length > size)
            return refuse ("it is damaged: its metadata runs past the end of the file");

        if (first)
        {
            if (type != 0 || length != 34 || ! readAt (in, position + 4, streamInfo, 34))
                return refuse ("it is damaged: it does not start with its stream information");
            first = false;
        }
        else if (type == 127)
        {
            return refuse ("it is damaged: its metadata holds an invalid block");
        }

        position += 4 + length;
    }

    const auto info = parseStreamInfo (streamInfo);
    if (auto why = checkBounds (info.numChannels, (double) info.sampleRate); why.isNotEmpty())
        return refuse (why);
    if (info.bitsPerSample < 4)
        return refuse ("its samples are " + juce::String (info.bitsPerSample) + "-bit, and FLAC samples of 4 to 32 bits are read");
    if (info.maxBlockSize < 16 || info.minBlockSize > info.maxBlockSize)
        return refuse ("it is damaged: its stream information gives block sizes of " + juce::String (info.minBlockSize)
                       + " to " + juce::String (info.maxBlockSize) + " frames");

    const auto framesStart = position;
    if (framesStart >= size)
        return refuse ("it holds no sound: it has no audio frames");

    juce::uint8 firstFrame[16] {};
    FrameHeader firstHeader;
    const auto available = (int) juce::jmin ((juce::int64) sizeof (firstFrame), size - framesStart);
    if (! readAt (in, framesStart, firstFrame, available) || ! parseFrameHeader (firstFrame, (size_t) available, info, firstHeader))
        return refuse ("it is damaged: no audio frame follows its metadata");

    // A file cut off in its last frame plays the frames before it, which it holds whole.
    const auto lastFrame = findLastFrame (in, size, framesStart, info);
    auto frames = lastFrame.end;
    if (lastFrame.end < 0)
        frames = info.totalFrames;
    else if (! lastFrame.whole)
    {
        frames = lastFrame.start;
        result.cutShort = "its last frame is cut off";
    }
    if (frames <= 0 && lastFrame.end >= 0)
        return refuse ("it holds no sound: its only frame is cut off");
    if (frames <= 0)
        return refuse ("it is damaged: its length is given nowhere (its stream information gives none, and no frame was found at its end)");
    if (frames > SampleBounds::maxFrames)
        return refuse ("it holds " + juce::String (frames) + " frames, more than the " + juce::String (SampleBounds::maxFrames) + " read");

    result.layout = { SampleFormat::flac, info.numChannels, info.bitsPerSample, false, (double) info.sampleRate, frames, frames };

    // The stream information, the last block now, with the length found.
    streamInfo[13] = (juce::uint8) ((streamInfo[13] & 0xf0) | ((frames >> 32) & 0x0f));
    for (int k = 0; k < 4; ++k)
        streamInfo[14 + k] = (juce::uint8) (frames >> (24 - 8 * k));

    const juce::uint8 head[8] = { 'f', 'L', 'a', 'C', 0x80, 0, 0, 34 };
    result.view.addOwnBytes (head, sizeof (head));
    result.view.addOwnBytes (streamInfo, sizeof (streamInfo));
    result.view.addFileBytes (framesStart, size - framesStart);
    return result;
}
} // namespace vesk::sample_check
