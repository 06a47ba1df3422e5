// The check of an Ogg Vorbis file: its pages are walked by their headers, part by part of a
// chained file (each part a stream of its own, begun by its own headers), and every part's
// layout is checked, its header packets counted against a bound and its pages' positions
// against what their packets can hold. The decoder computes the file's length from those
// positions, so a position past them (a last page saying 2^40 samples, or a negative one) made
// it give a length that holds no sound.
#include "instrument/sample/SampleFileCheck.h"
#include "instrument/sample/VorbisSetupCheck.h"

#include <cstring>

namespace vesk::sample_check
{
namespace
{
// One part of a chain: its Vorbis stream.
struct ChainPart
{
    juce::uint32 serial = 0;
    int numChannels = 0;
    juce::uint32 sampleRate = 0;
    // The samples a packet yields at most: half the long block.
    int maxSamplesPerPacket = 0;
    int packetsEnded = 0;
    juce::int64 firstAudioPosition = -1;
    juce::int64 packetsOnFirstAudioPage = 0;
    juce::int64 packetsAfterFirstAudioPage = 0;
    juce::int64 lastPosition = -1;
    VorbisHeaderPages headerPages;
    // Whether the stream's last page ended inside a packet, which its next page continues.
    bool packetOpen = false;

    bool hasAllHeaders() const { return packetsEnded >= 3; }
};

// The codec an Ogg stream's first packet names, for a refusal.
juce::String codecOf (const juce::uint8* packet, int n)
{
    const auto starts = [packet, n] (const char* mark, int length) { return n >= length && std::memcmp (packet, mark, (size_t) length) == 0; };
    if (starts ("OpusHead", 8))
        return "Opus";
    if (starts ("\x7f" "FLAC", 5))
        return "FLAC";
    if (starts ("Speex   ", 8))
        return "Speex";
    if (starts ("\x80theora", 7))
        return "Theora video";
    return "another codec";
}

juce::String partName (size_t index)
{
    return "part " + juce::String ((int) index + 1) + " of its chain";
}

// A part's channels and rate, as a refusal says them: "1 channel at 22050 Hz".
juce::String describePart (const ChainPart& part)
{
    return juce::String (part.numChannels) + (part.numChannels == 1 ? " channel" : " channels") + " at " + juce::String (part.sampleRate) + " Hz";
}

// Whether a packet that begins on the page, after its stream's three headers, is a Vorbis header
// again: the Ogg Vorbis order has sound only there. (The decoder, finding its identification
// header again there, on a page marked as continuing a packet where none was open, sought in
// the stream for ever.) Packets begin at the page's start, unless it continues one the stream
// left open, and after every segment shorter than 255 bytes; headersEnded counts the stream's
// packets ended before the page, up to its headers.
bool holdsHeaderAfterHeaders (juce::InputStream& in, const juce::uint8* page, juce::int64 body, int headersEnded, bool packetOpen)
{
    const int numSegments = page[26];
    bool atPacketStart = ! ((page[5] & 1) != 0 && packetOpen);
    juce::int64 offset = 0;
    for (int i = 0; i < numSegments; ++i)
    {
        if (atPacketStart && headersEnded >= 3)
        {
            juce::uint8 mark[7] {};
            if (readAt (in, body + offset, mark, 7) && (mark[0] == 1 || mark[0] == 3 || mark[0] == 5) && std::memcmp (mark + 1, "vorbis", 6) == 0)
                return true;
        }
        offset += page[27 + i];
        atPacketStart = page[27 + i] < 255;
        headersEnded += atPacketStart && headersEnded < 3 ? 1 : 0;
    }
    return false;
}

// Whether the bytes from the position on hold an Ogg page's capture pattern anywhere.
bool holdsAnotherPage (juce::InputStream& in, juce::int64 position)
{
    if (! in.setPosition (position))
        return false;

    constexpr int blockBytes = 4096;
    juce::uint8 block[blockBytes + 3] {};
    int kept = 0;
    for (;;)
    {
        const auto n = in.read (block + kept, blockBytes);
        if (n <= 0)
            return false;
        const auto total = kept + n;
        for (int i = 0; i + 4 <= total; ++i)
            if (std::memcmp (block + i, "OggS", 4) == 0)
                return true;
        kept = juce::jmin (3, total);
        std::memmove (block, block + total - kept, (size_t) kept);
    }
}
} // namespace

CheckedSampleFile checkOggVorbis (juce::InputStream& in, juce::int64 size)
{
    CheckedSampleFile result;
    const auto refuse = [&result] (const juce::String& why) { result.refusal = why; return result; };

    std::vector<ChainPart> parts;
    juce::String otherCodec;
    bool atPartStart = false;     // among the first pages of a part, which begin its streams
    bool partHasVorbis = false;
    juce::int64 headerBytes = 0;
    juce::int64 position = 0, end = 0;
    // A page cut off by the end of the file (which the decoder never reads), or a stream whose
    // last page does not end it: a copy cut off, a capture that never ended.
    bool pageCutOff = false, streamEnded = false;

    while (position + 27 <= size)
    {
        juce::uint8 page[27 + 255] {};
        if (! readAt (in, position, page, 27) || std::memcmp (page, "OggS", 4) != 0 || page[4] != 0)
        {
            // Bytes after the last page are passed over; bytes between pages are damage.
            if (holdsAnotherPage (in, position))
                return refuse ("it is damaged: it holds bytes that are no Ogg page at byte " + juce::String (position));
            break;
        }

        const int numSegments = page[26];
        if (! readAt (in, position + 27, page + 27, numSegments))
        {
            pageCutOff = true;
            break;
        }

        juce::int64 bodySize = 0;
        int packetsEnding = 0;
        for (int i = 0; i < numSegments; ++i)
        {
            bodySize += page[27 + i];
            packetsEnding += page[27 + i] < 255 ? 1 : 0;
        }

        const auto body = position + 27 + numSegments;
        if (body + bodySize > size)
        {
            pageCutOff = true;
            break;
        }

        const bool beginsStream = (page[5] & 2) != 0;
        const auto granule = (juce::int64) juce::ByteOrder::littleEndianInt64 (page + 6);
        const auto serial = juce::ByteOrder::littleEndianInt (page + 14);

        if (beginsStream)
        {
            if (! atPartStart)
            {
                atPartStart = true;
                partHasVorbis = false;
            }

            juce::uint8 id[30] {};
            const auto n = (int) juce::jmin ((juce::int64) sizeof (id), bodySize);
            if (! readAt (in, body, id, n))
                break;

            if (n < 30 || std::memcmp (id, "\x01vorbis", 7) != 0)
            {
                otherCodec = codecOf (id, n);
            }
            else if (! partHasVorbis)
            {
                // The decoder tells the parts of a chain apart by their serial numbers, which
                // the format has differ; a file joined to itself has them the same.
                if (! parts.empty() && serial == parts.back().serial)
                    return refuse ("it is a chain whose parts " + juce::String ((int) parts.size()) + " and " + juce::String ((int) parts.size() + 1)
                                   + " share one serial number (as a file joined to itself does), which the Ogg Vorbis decoder cannot tell apart");

                ChainPart part;
                part.serial = serial;
                part.numChannels = id[11];
                part.sampleRate = juce::ByteOrder::littleEndianInt (id + 12);
                const int shortBlock = id[28] & 15, longBlock = id[28] >> 4;
                const auto where = parts.empty() ? juce::String ("its stream") : partName (parts.size());

                if (juce::ByteOrder::littleEndianInt (id + 7) != 0 || shortBlock < 6 || longBlock > 13 || shortBlock > longBlock || (id[29] & 1) == 0)
                    return refuse ("it is damaged: the Vorbis header of " + where + " is not valid");
                if (auto why = checkBounds (part.numChannels, (double) part.sampleRate); why.isNotEmpty())
                    return refuse (parts.empty() ? why : partName (parts.size()) + ": " + why);
                // The decoder gives the whole chain the first part's channels and rate: a part of
                // other channels would play its own in the first part's places (a 5.1 part's
                // centre on the right), one of another rate at the wrong pitch.
                if (! parts.empty() && (part.numChannels != parts.front().numChannels || part.sampleRate != parts.front().sampleRate))
                    return refuse ("it is a chain whose parts differ: part " + juce::String ((int) parts.size() + 1) + " has " + describePart (part)
                                   + " where part 1 has " + describePart (parts.front())
                                   + ", and a chain is read only when its parts agree in channels and rate");

                part.maxSamplesPerPacket = (1 << longBlock) / 2;
                parts.push_back (part);
                partHasVorbis = true;

                if ((int) parts.size() > SampleBounds::maxChainParts)
                    return refuse ("it is a chain of more than " + juce::String (SampleBounds::maxChainParts) + " parts, and at most "
                                   + juce::String (SampleBounds::maxChainParts) + " are read");
            }
        }
        else if (atPartStart)
        {
            atPartStart = false;
            if (! partHasVorbis)
                return refuse (parts.empty() ? "it is an Ogg file of " + otherCodec + ", not of Vorbis"
                                             : partName (parts.size()) + " holds " + otherCodec + ", not Vorbis");
        }

        if (! parts.empty() && serial == parts.back().serial && partHasVorbis)
        {
            auto& part = parts.back();
            auto audioPackets = (juce::int64) packetsEnding;

            if (holdsHeaderAfterHeaders (in, page, body, part.packetsEnded, part.packetOpen))
                return refuse ("it is damaged: a page of " + (parts.size() == 1 ? juce::String ("its stream") : partName (parts.size() - 1))
                               + " holds a Vorbis header where only sound may follow its headers");
            if (numSegments > 0)
                part.packetOpen = page[27 + numSegments - 1] == 255;

            if (! part.hasAllHeaders())
            {
                // The header packets, tags and codebooks, which the decoder keeps for every part.
                headerBytes += bodySize;
                if (headerBytes > SampleBounds::maxChainHeaderBytes)
                    return refuse ("its headers hold more than " + juce::String (SampleBounds::maxChainHeaderBytes >> 20)
                                   + " MiB of tags and codebooks, the most that is read");
                if (auto why = part.headerPages.addPage (in, page, body, part.numChannels, parts.size() == 1 ? juce::String ("its stream") : partName (parts.size() - 1));
                    why.isNotEmpty())
                    return refuse ("it is damaged: " + why);
                const auto headers = juce::jmin (packetsEnding, 3 - part.packetsEnded);
                part.packetsEnded += headers;
                audioPackets -= headers;
            }

            if (granule < -1)
                return refuse ("it is damaged: a page of " + (parts.size() == 1 ? juce::String ("its stream") : partName (parts.size() - 1))
                               + " gives the position " + juce::String (granule));

            if (audioPackets > 0)
            {
                if (granule < 0)
                    return refuse ("it is damaged: a page on which packets end gives no position");

                if (part.firstAudioPosition < 0)
                {
                    part.firstAudioPosition = granule;
                    part.packetsOnFirstAudioPage = audioPackets;
                }
                else
                {
                    part.packetsAfterFirstAudioPage += audioPackets;
                }
            }

            if (granule >= 0 && part.hasAllHeaders() && part.firstAudioPosition >= 0)
            {
                if (granule < part.lastPosition)
                    return refuse ("it is damaged: its pages' positions go back");
                part.lastPosition = granule;
            }
        }

        position = body + bodySize;
        end = position;
        streamEnded = (page[5] & 4) != 0;
    }

    juce::uint8 tail[4] {};
    if (position + 27 > size && readAt (in, position, tail, 4) && std::memcmp (tail, "OggS", 4) == 0)
        pageCutOff = true;

    if (parts.empty())
        return refuse (otherCodec.isNotEmpty() ? "it is an Ogg file of " + otherCodec + ", not of Vorbis"
                                               : juce::String ("it is damaged: no stream begins in it"));

    // The decoder's length of each part is its last position less its first audio page's
    // position, and less what the packets on that page yield before it.
    juce::int64 shortest = 0, longest = 0;
    for (size_t i = 0; i < parts.size(); ++i)
    {
        const auto& part = parts[i];
        const auto where = parts.size() == 1 ? juce::String ("it") : partName (i);

        if (! part.hasAllHeaders())
            return refuse ("it is damaged: " + (parts.size() == 1 ? juce::String ("its headers are") : partName (i) + "'s headers are") + " cut short");
        if (part.firstAudioPosition < 0)
            continue;

        const auto span = part.lastPosition - part.firstAudioPosition;
        if (span > part.packetsAfterFirstAudioPage * part.maxSamplesPerPacket)
            return refuse ("it is damaged: " + where + " gives the position " + juce::String (part.lastPosition)
                           + ", past what its " + juce::String (part.packetsOnFirstAudioPage + part.packetsAfterFirstAudioPage)
                           + " packets hold");

        shortest += span;
        longest += span + part.packetsOnFirstAudioPage * part.maxSamplesPerPacket;
    }

    if (longest <= 0)
        return refuse ("it holds no sound");
    if (shortest > SampleBounds::maxFrames)
        return refuse ("it holds more than " + juce::String (SampleBounds::maxFrames) + " frames, the most that is read");

    // JUCE's decoder gives its samples as floats, and 16 as their bits.
    result.layout = { SampleFormat::oggVorbis, parts.front().numChannels, 16, true, (double) parts.front().sampleRate,
                      shortest, juce::jmin (longest, SampleBounds::maxFrames) };
    if (pageCutOff)
        result.cutShort = "its last page is cut off";
    else if (! streamEnded)
        result.cutShort = "its stream never ends (its last page is not marked as its last)";
    result.view.addFileBytes (0, end);
    return result;
}
} // namespace vesk::sample_check
