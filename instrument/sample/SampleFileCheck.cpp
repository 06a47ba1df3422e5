#include "instrument/sample/SampleFileCheck.h"

#include "framework/objects/AsciiNames.h"
#include "instrument/sample/BufferedFileStream.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace vesk
{
namespace sample_check
{
bool readAt (juce::InputStream& in, juce::int64 position, void* dest, int n)
{
    return position >= 0 && in.setPosition (position) && in.read (dest, n) == n;
}

juce::String checkBounds (int numChannels, double sampleRate)
{
    if (numChannels <= 0)
        return "it has no channels";
    if (numChannels > SampleBounds::maxChannels)
        return "it has " + juce::String (numChannels) + " channels, and at most " + juce::String (SampleBounds::maxChannels) + " are read";
    if (std::isnan (sampleRate))
        return "its sample rate is not a number";
    if (! (sampleRate >= SampleBounds::minSampleRate && sampleRate <= SampleBounds::maxSampleRate))
    {
        // A whole number of hertz as it is written, any other as its digits show it.
        const auto hertz = std::abs (sampleRate) < 1.0e15 && sampleRate == std::floor (sampleRate) ? juce::String ((juce::int64) sampleRate)
                                                                                                : juce::String (sampleRate);
        return "its sample rate is " + hertz + " Hz, where rates of 1 Hz to 768 kHz are read";
    }
    return {};
}
} // namespace sample_check

using namespace sample_check;

//==============================================================================
void SampleFileView::addFileBytes (juce::int64 start, juce::int64 length)
{
    if (length <= 0)
        return;
    Piece piece;
    piece.start = start;
    piece.length = length;
    pieces.push_back (std::move (piece));
    total += length;
}

void SampleFileView::addOwnBytes (const void* data, size_t size)
{
    if (size == 0)
        return;
    Piece piece;
    piece.length = (juce::int64) size;
    piece.bytes.append (data, size);
    pieces.push_back (std::move (piece));
    total += (juce::int64) size;
}

namespace
{
// Reads the pieces of a view one after the other, as one stream.
class ViewStream : public juce::InputStream
{
public:
    ViewStream (std::unique_ptr<juce::InputStream> f, const std::vector<SampleFileView::Piece>& p, juce::int64 length)
        : file (std::move (f)), pieces (p), total (length)
    {
        juce::int64 at = 0;
        for (const auto& piece : pieces)
        {
            starts.push_back (at);
            at += piece.length;
        }
    }

    juce::int64 getTotalLength() override { return total; }
    juce::int64 getPosition() override { return position; }
    bool isExhausted() override { return position >= total; }

    bool setPosition (juce::int64 newPosition) override
    {
        position = juce::jlimit ((juce::int64) 0, total, newPosition);
        return true;
    }

    int read (void* destBuffer, int maxBytesToRead) override
    {
        auto* dest = static_cast<char*> (destBuffer);
        int done = 0;

        while (done < maxBytesToRead && position < total)
        {
            // The piece holding the position: the last whose start is not past it.
            const auto index = (size_t) (std::upper_bound (starts.begin(), starts.end(), position) - starts.begin()) - 1;
            const auto& piece = pieces[index];
            const auto offset = position - starts[index];
            const auto n = (int) juce::jmin ((juce::int64) (maxBytesToRead - done), piece.length - offset);

            int got = n;
            if (piece.start < 0)
                std::memcpy (dest + done, static_cast<const char*> (piece.bytes.getData()) + offset, (size_t) n);
            else if (! file->setPosition (piece.start + offset) || (got = file->read (dest + done, n)) <= 0)
                break;

            done += got;
            position += got;
            if (got < n)
                break;
        }

        return done;
    }

private:
    std::unique_ptr<juce::InputStream> file;
    std::vector<SampleFileView::Piece> pieces;
    std::vector<juce::int64> starts;
    juce::int64 total;
    juce::int64 position = 0;
};

void appendLittleEndian (juce::MemoryBlock& block, juce::uint64 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
    {
        const auto b = (char) (value >> (8 * i));
        block.append (&b, 1);
    }
}

void appendBigEndian (juce::MemoryBlock& block, juce::uint64 value, int bytes)
{
    for (int i = bytes; --i >= 0;)
    {
        const auto b = (char) (value >> (8 * i));
        block.append (&b, 1);
    }
}

bool is (const juce::uint8* p, const char* id)
{
    return std::memcmp (p, id, 4) == 0;
}

juce::String sampleSizeRefusal (int bits, bool floatingPoint)
{
    return "its samples are " + juce::String (bits) + "-bit " + (floatingPoint ? "float" : "integer")
         + ", and integers of 1 to 32 bits and 32-bit floats are read";
}

bool isReadableSampleSize (int bits, bool floatingPoint)
{
    return floatingPoint ? bits == 32 : (bits >= 1 && bits <= 32);
}

// The whole bytes that hold a sample of the size: the sample fills their highest bits, and the
// bits below it are padding. JUCE's WAV and AIFF decoders read samples of 1 to 4 whole bytes, so
// the check hands them the container's size, and the reader leaves out the padding.
int containerBytes (int bits)
{
    return (bits + 7) / 8;
}

// The refusal of a layout's frames: none, or more than an int counts.
juce::String checkFrames (juce::int64 frames)
{
    if (frames <= 0)
        return "it holds no sound";
    if (frames > SampleBounds::maxFrames)
        return "it holds " + juce::String (frames) + " frames, more than the " + juce::String (SampleBounds::maxFrames) + " read";
    return {};
}

CheckedSampleFile refused (const juce::String& why)
{
    CheckedSampleFile result;
    result.refusal = why;
    return result;
}

//==============================================================================
// A walk over the chunks of a RIFF or an IFF file by their headers only. Each step reads a
// header and moves at least 8 bytes on, so a walk takes no more steps than the file's size
// allows, whatever a chunk holds; a chunk's size is compared with what the file holds after its
// header before any sum is made with it, and one that runs past the end ends the walk.
class ChunkWalk
{
public:
    ChunkWalk (juce::InputStream& stream, juce::int64 fileSize, juce::int64 start, bool bigEndianSizes)
        : in (stream), size (fileSize), next (start), bigEndian (bigEndianSizes)
    {
    }

    // Reads the next chunk's header; false at the end of the file.
    bool step()
    {
        if (next > size - 8 || ! readAt (in, next, header, 8))
            return false;
        body = next + 8;
        return true;
    }

    bool is (const char* id) const { return std::memcmp (header, id, 4) == 0; }
    juce::uint32 declaredSize() const
    {
        return bigEndian ? juce::ByteOrder::bigEndianInt (header + 4) : juce::ByteOrder::littleEndianInt (header + 4);
    }
    juce::int64 getBody() const { return body; }
    // What the file holds from the chunk's body on.
    juce::uint64 bytesHeld() const { return (juce::uint64) (size - body); }

    // Moves past the chunk, taken to hold length bytes: to the end of the file when they run
    // past it. A chunk of odd length is followed by a pad byte, which some writers leave out:
    // where the byte after the chunk is no zero and starts what reads as a chunk's id, the next
    // chunk starts there.
    void skip (juce::uint64 length)
    {
        if (length >= bytesHeld())
        {
            next = size;
            return;
        }

        next = body + (juce::int64) length;
        juce::uint8 after[4] {};
        if ((length & 1) != 0 && ! (readAt (in, next, after, 4) && after[0] != 0 && isChunkId (after)))
            ++next;
    }

private:
    static bool isChunkId (const juce::uint8* p)
    {
        return std::all_of (p, p + 4, [] (juce::uint8 c) { return c >= 0x20 && c < 0x7f; });
    }

    juce::InputStream& in;
    const juce::int64 size;
    juce::int64 next;
    juce::int64 body = 0;
    const bool bigEndian;
    juce::uint8 header[8] {};
};

// What a file holds of its sound data, and how it ends.
struct HeldSound
{
    juce::int64 start = 0;
    juce::int64 bytes = 0;
    // The bytes its header gives beyond the end of the file.
    juce::uint64 missing = 0;
    // Its sizes are those of a file without sound, and sound follows them: a recorder that lost
    // power before it closed the file.
    bool neverFinished = false;

    juce::String cutShort() const
    {
        if (neverFinished)
            return "it was never finished (its header gives the sizes of a file without sound, and sound follows it)";
        if (missing > 0)
            return "its sound data ends " + juce::String (missing) + " bytes before its header says";
        return {};
    }
};

//==============================================================================
// WAV: RIFF, RF64 and BW64 (which is RF64 under another name). The chunks are walked from the
// start until both the format and the sound data are found, wherever they lie; the decoder gets
// a RIFF (or, for more than 4 GiB of sound, an RF64) of a format chunk of our own and the sound
// data cut to what the file holds.
struct WavFormat
{
    int tag = 0;
    int numChannels = 0;
    juce::uint32 sampleRate = 0;
    int blockAlign = 0;
    int bitsPerSample = 0;
    // An extensible format's bits of each sample that count, or 0.
    int validBits = 0;
};

const juce::uint8 subformatTail[12] = { 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 };
const juce::uint8 ambisonicPcm[16] = { 0x01, 0x00, 0x00, 0x00, 0x21, 0x07, 0xd3, 0x11, 0x86, 0x44, 0xc8, 0xc1, 0xca, 0x00, 0x00, 0x00 };

juce::String readWavFormat (juce::InputStream& in, juce::int64 at, juce::uint32 size, WavFormat& format)
{
    juce::uint8 b[40] {};
    if (size < 16 || ! readAt (in, at, b, (int) juce::jmin ((juce::uint32) 40, size)))
        return "it is damaged: its format chunk is cut short";

    format.tag = b[0] | (b[1] << 8);
    format.numChannels = b[2] | (b[3] << 8);
    format.sampleRate = juce::ByteOrder::littleEndianInt (b + 4);
    format.blockAlign = b[12] | (b[13] << 8);
    format.bitsPerSample = b[14] | (b[15] << 8);

    if (format.tag == 0xfffe)
    {
        if (size < 40)
            return "it is damaged: its extensible format chunk is cut short";

        format.validBits = b[18] | (b[19] << 8);

        // The sub-format's first two bytes are the encoding's tag; the rest is the standard
        // tail, or the ambisonic form of integer samples.
        const auto* guid = b + 24;
        if (std::memcmp (guid, ambisonicPcm, 16) == 0)
            format.tag = 1;
        else if (std::memcmp (guid + 4, subformatTail, 12) == 0 && guid[2] == 0 && guid[3] == 0)
            format.tag = guid[0] | (guid[1] << 8);
        else
            return "its samples are in an extensible WAV encoding the WAV decoder does not read";
    }

    if (format.tag == 6 || format.tag == 7)
        return juce::String ("its samples are ") + (format.tag == 6 ? "A-law" : "mu-law") + " encoded, which the WAV decoder does not read";
    if (format.tag != 1 && format.tag != 3)
        return "its samples are in WAV encoding 0x" + juce::String::toHexString (format.tag).paddedLeft ('0', 4)
             + ", which the WAV decoder does not read";

    return {};
}

// start: the file's first 12 bytes.
CheckedSampleFile checkWav (juce::InputStream& in, juce::int64 size, const juce::uint8* start, SampleFileUse use)
{
    const bool rf64 = ! is (start, "RIFF");
    // The size of the whole that the header gives, and an RF64's size of the sound data.
    juce::uint64 riffSize = juce::ByteOrder::littleEndianInt (start + 4);
    juce::uint64 dataSize64 = 0;

    if (rf64)
    {
        juce::uint8 ds64[8 + 28] {};
        if (! readAt (in, 12, ds64, (int) sizeof (ds64)) || ! is (ds64, "ds64") || juce::ByteOrder::littleEndianInt (ds64 + 4) < 28)
            return refused ("it is damaged: an RF64 file must start with its 64-bit sizes (ds64)");

        if (riffSize == 0xffffffff)
            riffSize = juce::ByteOrder::littleEndianInt64 (ds64 + 8);
        dataSize64 = juce::ByteOrder::littleEndianInt64 (ds64 + 16);
    }

    WavFormat format;
    bool haveFormat = false, haveData = false;
    juce::String formatRefusal;
    HeldSound sound;
    juce::int64 infoStart = -1, infoBytes = 0;

    ChunkWalk walk (in, size, 12, false);
    while (! (haveFormat && haveData) && walk.step())
    {
        const auto declared = walk.declaredSize();
        auto length = (juce::uint64) declared;

        if (walk.is ("fmt ") && ! haveFormat)
        {
            formatRefusal = readWavFormat (in, walk.getBody(), declared, format);
            haveFormat = true;
        }
        else if (walk.is ("data") && ! haveData)
        {
            const bool sizeInDs64 = rf64 && declared == 0xffffffff;
            if (sizeInDs64)
                length = dataSize64;

            // A streaming writer gives no length (all ones); a recorder that never closed its
            // file left the sizes of an empty one, the whole ending where the sound begins.
            const auto held = walk.bytesHeld();
            const bool lengthUnknown = length == (sizeInDs64 ? ~(juce::uint64) 0 : (juce::uint64) 0xffffffff);
            sound.neverFinished = length == 0 && held > 0 && riffSize <= (juce::uint64) walk.getBody() - 8;
            if (lengthUnknown || sound.neverFinished)
                length = held;

            sound.start = walk.getBody();
            sound.bytes = (juce::int64) juce::jmin (length, held);
            sound.missing = length - (juce::uint64) sound.bytes;
            haveData = true;
        }
        else if (use == SampleFileUse::peakCache && walk.is ("LIST") && infoStart < 0)
        {
            juce::uint8 listType[4] {};
            if (readAt (in, walk.getBody(), listType, 4) && (is (listType, "INFO") || is (listType, "info")))
            {
                if (declared > SampleBounds::maxPeakCacheInfoBytes || declared > walk.bytesHeld())
                    return refused ("its INFO list holds " + juce::String (declared) + " bytes, more than a peak cache's");
                infoStart = walk.getBody() - 8;
                infoBytes = 8 + (juce::int64) juce::jmin ((juce::uint64) declared + (declared & 1), walk.bytesHeld());
            }
        }

        walk.skip (length);
    }

    if (! haveFormat)
        return refused (haveData ? "it is damaged: it has no format chunk" : "it is damaged: it has neither a format chunk nor sound data");
    if (formatRefusal.isNotEmpty())
        return refused (formatRefusal);

    const bool floatingPoint = format.tag == 3;
    if (! isReadableSampleSize (format.bitsPerSample, floatingPoint))
        return refused (sampleSizeRefusal (format.bitsPerSample, floatingPoint));
    if (auto why = checkBounds (format.numChannels, (double) format.sampleRate); why.isNotEmpty())
        return refused (why);
    if (! haveData)
        return refused ("it holds no sound: it has no sound data");

    // Integer samples are held in whole bytes, the frame's bytes (its block) shared evenly
    // among the channels; samples of up to 8 bits are unsigned, in one byte. A block that
    // can't hold the samples, or holds more than 4 bytes of each, is no container: the samples
    // then lie in as few bytes as hold them, as the format prescribes. An extensible format
    // names the bits of each sample that count, below those it gives.
    int bits = format.bitsPerSample;
    int sampleBytes = containerBytes (bits);
    if (! floatingPoint)
    {
        const auto bytesPerChannel = format.blockAlign / format.numChannels;
        if (bits > 8 && format.blockAlign % format.numChannels == 0 && bytesPerChannel >= sampleBytes && bytesPerChannel <= 4)
            sampleBytes = bytesPerChannel;
        if (format.validBits > 0 && format.validBits < bits)
            bits = format.validBits;
    }

    const auto bytesPerFrame = (juce::int64) format.numChannels * sampleBytes;
    const auto frames = sound.bytes / bytesPerFrame;
    if (auto why = checkFrames (frames); why.isNotEmpty())
        return refused (why);

    CheckedSampleFile result;
    result.layout = { SampleFormat::wav, format.numChannels, bits, floatingPoint, (double) format.sampleRate, frames, frames };
    result.layout.padBits = sampleBytes * 8 - bits;
    result.cutShort = sound.cutShort();

    const auto soundBytes = frames * bytesPerFrame;
    const auto fmtBytes = (juce::int64) 8 + 16;
    const bool asRf64 = 4 + fmtBytes + infoBytes + 8 + soundBytes > 0xfffffff0;

    juce::MemoryBlock header;
    header.append (asRf64 ? "RF64" : "RIFF", 4);
    appendLittleEndian (header, asRf64 ? 0xffffffff : (juce::uint64) (4 + fmtBytes + infoBytes + 8 + soundBytes), 4);
    header.append ("WAVE", 4);
    if (asRf64)
    {
        header.append ("ds64", 4);
        appendLittleEndian (header, 28, 4);
        appendLittleEndian (header, (juce::uint64) (4 + 36 + fmtBytes + infoBytes + 8 + soundBytes), 8);
        appendLittleEndian (header, (juce::uint64) soundBytes, 8);
        appendLittleEndian (header, (juce::uint64) frames, 8);
        appendLittleEndian (header, 0, 4);
    }
    header.append ("fmt ", 4);
    appendLittleEndian (header, 16, 4);
    appendLittleEndian (header, floatingPoint ? 3 : 1, 2);
    appendLittleEndian (header, (juce::uint64) format.numChannels, 2);
    appendLittleEndian (header, format.sampleRate, 4);
    appendLittleEndian (header, format.sampleRate * (juce::uint64) bytesPerFrame, 4);
    appendLittleEndian (header, (juce::uint64) bytesPerFrame, 2);
    appendLittleEndian (header, (juce::uint64) sampleBytes * 8, 2);
    result.view.addOwnBytes (header);
    result.view.addFileBytes (infoStart, infoBytes);

    juce::MemoryBlock dataHeader;
    dataHeader.append ("data", 4);
    appendLittleEndian (dataHeader, asRf64 ? 0xffffffff : (juce::uint64) soundBytes, 4);
    result.view.addOwnBytes (dataHeader);
    result.view.addFileBytes (sound.start, soundBytes);
    return result;
}

//==============================================================================
// AIFF and AIFF-C: the common chunk and the sound-data chunk, found wherever they lie; the
// decoder gets a form of a common chunk of our own (the file's frames cut to what its sound data
// holds) and the sound data, cut to what the file holds.
juce::String compressionName (const juce::uint8* type)
{
    juce::String name;
    for (int i = 0; i < 4; ++i)
        name << (type[i] >= 0x20 && type[i] < 0x7f ? juce::String::charToString ((juce::juce_wchar) type[i]) : juce::String ("?"));
    return name;
}

// The sample rate of an 80-bit extended float: as JUCE's AIFF reader takes it (the whole hertz
// below it) where that reader reads it, else the number it is, for a refusal that says so (NaN
// when it is none).
double aiffSampleRate (const juce::uint8* b)
{
    const int exponent = ((b[0] & 0x7f) << 8) | b[1];
    const bool negative = (b[0] & 0x80) != 0;
    if (exponent == 0x7fff)
        return std::numeric_limits<double>::quiet_NaN();

    // JUCE shifts the mantissa's top 32 bits: the value's whole part, from 1 to 2^30.
    if (! negative && exponent >= 16383 && exponent <= 16412)
        return (double) (juce::ByteOrder::bigEndianInt (b + 2) >> (16414 - exponent));

    const auto value = std::ldexp ((double) juce::ByteOrder::bigEndianInt64 (b + 2), exponent - 16383 - 63);
    return negative ? -value : value;
}

// start: the file's first 12 bytes.
CheckedSampleFile checkAiff (juce::InputStream& in, juce::int64 size, const juce::uint8* start)
{
    const bool aifc = is (start + 8, "AIFC");
    const juce::uint64 formSize = juce::ByteOrder::bigEndianInt (start + 4);
    juce::uint8 comm[26] {};
    juce::uint32 commSize = 0;
    bool haveComm = false, haveSound = false;
    HeldSound sound;

    ChunkWalk walk (in, size, 12, true);
    while (! (haveComm && haveSound) && walk.step())
    {
        const auto declared = walk.declaredSize();
        auto length = (juce::uint64) declared;

        if (walk.is ("COMM") && ! haveComm)
        {
            commSize = declared;
            if (declared < 18 || ! readAt (in, walk.getBody(), comm, (int) juce::jmin ((juce::uint32) sizeof (comm), declared)))
                return refused ("it is damaged: its common chunk is cut short");
            haveComm = true;
        }
        else if (walk.is ("SSND") && ! haveSound)
        {
            // The chunk starts with the sound's offset and block size. A recorder that never
            // closed its file left the sizes of one without sound, the form ending where the
            // sound would begin.
            const auto held = walk.bytesHeld();
            sound.neverFinished = declared <= 8 && held > 8 && formSize <= (juce::uint64) walk.getBody();
            if (sound.neverFinished)
                length = held;

            juce::uint8 fields[8] {};
            if (length < 8 || ! readAt (in, walk.getBody(), fields, 8))
                return refused ("it is an AIFF whose sound data is cut off before it begins");
            const auto offset = (juce::uint64) juce::ByteOrder::bigEndianInt (fields);
            if (offset > length - 8)
                return refused ("it is an AIFF whose sound data starts past the end of its chunk");

            const auto claimed = length - 8 - offset;
            sound.start = walk.getBody() + 8 + (juce::int64) offset;
            sound.bytes = (juce::int64) juce::jmin (claimed, (juce::uint64) juce::jmax ((juce::int64) 0, size - sound.start));
            sound.missing = claimed - (juce::uint64) sound.bytes;
            haveSound = true;
        }

        walk.skip (length);
    }

    if (! haveComm)
        return refused ("it is damaged: it has no common chunk");

    const int numChannels = (comm[0] << 8) | comm[1];
    const auto claimedFrames = (juce::int64) juce::ByteOrder::bigEndianInt (comm + 2);
    const int bits = (comm[6] << 8) | comm[7];
    const auto sampleRate = aiffSampleRate (comm + 8);

    // An AIFF-C names its encoding; JUCE's decoder reads big- and little-endian integers and
    // 32-bit floats. A common chunk too short to name one holds big-endian integers.
    const juce::uint8 none[4] = { 'N', 'O', 'N', 'E' };
    const auto* type = aifc && commSize >= 22 ? comm + 18 : none;
    const bool floatingPoint = is (type, "fl32") || is (type, "FL32");
    const bool littleEndian = is (type, "sowt");
    if (! (floatingPoint || littleEndian || is (type, "NONE") || is (type, "twos")))
        return refused ("its samples are encoded as '" + compressionName (type) + "' (AIFF-C), which the AIFF decoder does not read");
    if (! isReadableSampleSize (bits, floatingPoint))
        return refused (sampleSizeRefusal (bits, floatingPoint));
    if (auto why = checkBounds (numChannels, sampleRate); why.isNotEmpty())
        return refused (why);
    if (! haveSound)
        return refused ("it is an AIFF whose sound data is missing");

    // Samples lie in as few whole bytes as hold them. The common chunk of a file never
    // finished counts no frames yet.
    const auto sampleBytes = containerBytes (bits);
    const auto bytesPerFrame = (juce::int64) numChannels * sampleBytes;
    const auto heldFrames = sound.bytes / bytesPerFrame;
    const auto frames = sound.neverFinished && claimedFrames == 0 ? heldFrames : juce::jmin (claimedFrames, heldFrames);
    if (auto why = checkFrames (frames); why.isNotEmpty())
        return refused (why);

    CheckedSampleFile result;
    result.layout = { SampleFormat::aiff, numChannels, bits, floatingPoint, sampleRate, frames, frames };
    result.layout.padBits = sampleBytes * 8 - bits;
    result.cutShort = sound.cutShort();

    const auto soundBytes = frames * bytesPerFrame;
    const auto commBytes = (juce::int64) (aifc ? 24 : 18);

    juce::MemoryBlock header;
    header.append ("FORM", 4);
    appendBigEndian (header, (juce::uint64) (4 + 8 + commBytes + 16 + soundBytes), 4);
    header.append (aifc ? "AIFC" : "AIFF", 4);
    header.append ("COMM", 4);
    appendBigEndian (header, (juce::uint64) commBytes, 4);
    appendBigEndian (header, (juce::uint64) numChannels, 2);
    appendBigEndian (header, (juce::uint64) frames, 4);
    appendBigEndian (header, (juce::uint64) sampleBytes * 8, 2);
    header.append (comm + 8, 10);
    if (aifc)
    {
        header.append (type, 4);
        appendBigEndian (header, 0, 2); // an empty name, padded
    }
    header.append ("SSND", 4);
    appendBigEndian (header, (juce::uint64) (8 + soundBytes), 4);
    appendBigEndian (header, 0, 8); // offset and block size
    result.view.addOwnBytes (header);
    result.view.addFileBytes (sound.start, soundBytes);
    return result;
}

//==============================================================================
// What a file that is of no format read here is: by its name, when that names a format.
juce::String notAudioRefusal (const juce::File& file, const juce::uint8* start, juce::int64 size)
{
    if (size >= 12 && is (start, "RIFF"))
        return "it is a RIFF file of kind '" + compressionName (start + 8) + "', not a WAV";

    const auto extension = ascii::toLowerCase (file.getFileExtension());
    const char* named = nullptr;
    if (extension == ".wav" || extension == ".bwf")
        named = "a WAV";
    else if (extension == ".aif" || extension == ".aiff" || extension == ".aifc")
        named = "an AIFF";
    else if (extension == ".flac")
        named = "a FLAC";
    else if (extension == ".ogg")
        named = "an Ogg Vorbis";

    if (named != nullptr)
        return juce::String ("it is named as ") + named + " file but holds none (nor any other format this plug-in reads)";
    return "it is not a WAV, AIFF, FLAC or Ogg Vorbis file";
}

// The end of an ID3v2 tag at the start of a file (some FLAC writers put one there), or 0.
juce::int64 endOfId3Tag (const juce::uint8* start, juce::int64 size)
{
    if (size < 10 || std::memcmp (start, "ID3", 3) != 0)
        return 0;
    if (((start[6] | start[7] | start[8] | start[9]) & 0x80) != 0)
        return 0;
    const auto tagSize = ((juce::int64) start[6] << 21) | ((juce::int64) start[7] << 14) | ((juce::int64) start[8] << 7) | start[9];
    return 10 + tagSize + ((start[5] & 0x10) != 0 ? 10 : 0);
}
} // namespace

std::unique_ptr<juce::InputStream> SampleFileView::open (const juce::File& file) const
{
    auto in = openBufferedFile (file);
    if (in == nullptr)
        return nullptr;
    return open (std::move (in));
}

std::unique_ptr<juce::InputStream> SampleFileView::open (std::unique_ptr<juce::InputStream> fileBytes) const
{
    return std::make_unique<ViewStream> (std::move (fileBytes), pieces, total);
}

CheckedSampleFile checkSampleFile (const juce::File& file, SampleFileUse use)
{
    auto in = openBufferedFile (file);
    if (in == nullptr)
        return refused ("it cannot be opened for reading");

    const auto size = in->getTotalLength();
    juce::uint8 start[12] {};
    const auto got = in->read (start, (int) sizeof (start));
    if (got < 4)
        return refused (size == 0 ? juce::String ("it is empty") : notAudioRefusal (file, start, got));

    if (got == 12 && (is (start, "RIFF") || is (start, "RF64") || is (start, "BW64")) && is (start + 8, "WAVE"))
        return checkWav (*in, size, start, use);

    if (use == SampleFileUse::peakCache)
        return refused ("it is not a WAV");

    if (got == 12 && is (start, "FORM") && (is (start + 8, "AIFF") || is (start + 8, "AIFC")))
        return checkAiff (*in, size, start);

    if (is (start, "fLaC"))
        return checkFlac (*in, size, 0);

    if (const auto afterTag = endOfId3Tag (start, got); afterTag > 0)
    {
        juce::uint8 mark[4] {};
        if (readAt (*in, afterTag, mark, 4) && is (mark, "fLaC"))
            return checkFlac (*in, size, afterTag);
    }

    if (is (start, "OggS"))
        return checkOggVorbis (*in, size);

    return refused (notAudioRefusal (file, start, got));
}
} // namespace vesk
