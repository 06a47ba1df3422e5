// The Vorbis setup header is read field by field as the Vorbis I format lays it out. The decoder
// checks most of what it reads as it reads the header, but builds its codebooks' codes only at
// the first read or seek; one it can't build fails that read, and the next built nothing and
// decoded with the codebooks it had left empty: a division by their zero dimensions ended the
// process at once. So everything the decoder checks, and what it needs of a codebook where it
// decodes vectors with one (dimensions and values), is checked here before a decoder sees the file.
#include "instrument/sample/VorbisSetupCheck.h"

#include "instrument/sample/SampleFileCheck.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace vesk::sample_check
{
namespace
{
// Reads a packet's bits as Vorbis packs them: from each byte's lowest bit up.
class BitReader
{
public:
    BitReader (const juce::uint8* d, size_t n) : data (d), size (n) {}

    // The next n bits (0 to 32), or -1 once the packet has ended.
    juce::int64 read (int n)
    {
        if ((juce::uint64) n > (juce::uint64) size * 8 - position)
        {
            position = (juce::uint64) size * 8;
            ended = true;
            return -1;
        }
        juce::uint64 value = 0;
        for (int i = 0; i < n; ++i, ++position)
            value |= (juce::uint64) ((data[position >> 3] >> (position & 7)) & 1) << i;
        return (juce::int64) value;
    }

    // Passes over n bits.
    void skip (juce::uint64 n)
    {
        if (n > (juce::uint64) size * 8 - position)
        {
            position = (juce::uint64) size * 8;
            ended = true;
            return;
        }
        position += n;
    }

    bool hasEnded() const { return ended; }

private:
    const juce::uint8* data;
    size_t size;
    juce::uint64 position = 0;
    bool ended = false;
};

int ilog (juce::int64 v)
{
    int bits = 0;
    while (v > 0)
    {
        ++bits;
        v >>= 1;
    }
    return bits;
}

// The greatest r whose dim-th power is at most entries: the values of a lattice codebook.
juce::int64 latticeValues (juce::int64 entries, juce::int64 dimensions)
{
    if (dimensions <= 1)
        return dimensions == 1 ? entries : 0;
    juce::int64 r = 0;
    for (;;)
    {
        juce::int64 power = 1;
        for (juce::int64 k = 0; k < dimensions && power <= entries; ++k)
            power *= r + 1;
        if (power > entries)
            return r;
        ++r;
    }
}

struct Codebook
{
    juce::int64 dimensions = 0;
    juce::int64 entries = 0;
    juce::int64 usedEntries = 0;
    int lookupType = 0;

    // Whether vectors can be decoded with it: it has values, of its dimensions.
    bool holdsVectors() const { return dimensions > 0 && lookupType != 0; }
};

juce::String codebook (juce::int64 n) { return "codebook " + juce::String (n); }

// One codebook; an empty string, or what is wrong with it.
juce::String readCodebook (BitReader& bits, int index, Codebook& book)
{
    const auto name = codebook (index);
    if (bits.read (24) != 0x564342)
        return name + " has no sync pattern";

    book.dimensions = bits.read (16);
    book.entries = bits.read (24);
    if (bits.hasEnded())
        return {};
    if (ilog (book.dimensions) + ilog (book.entries) > 24)
        return name + " holds more values than a decoder takes";

    // The codeword lengths, whose sum of 2^-length over the codewords must be exactly 1: a
    // whole code. The one exception is a single codeword of one bit.
    constexpr juce::uint64 whole = (juce::uint64) 1 << 32;
    juce::uint64 space = 0;
    int lastLength = 0;
    const auto addCodeword = [&] (juce::int64 length, juce::int64 count)
    {
        space += (juce::uint64) count << (32 - length);
        book.usedEntries += count;
        lastLength = (int) length;
    };

    if (bits.read (1) == 0)
    {
        const bool sparse = bits.read (1) == 1;
        for (juce::int64 i = 0; i < book.entries && ! bits.hasEnded(); ++i)
            if (! sparse || bits.read (1) == 1)
                if (const auto length = bits.read (5); length >= 0)
                    addCodeword (length + 1, 1);
    }
    else
    {
        auto length = bits.read (5) + 1;
        for (juce::int64 entry = 0; entry < book.entries && ! bits.hasEnded(); ++length)
        {
            const auto count = bits.read (ilog (book.entries - entry));
            if (count < 0)
                break;
            if (count > book.entries - entry)
                return name + " gives lengths to more entries than it has";
            if (length > 32)
                return name + " has a codeword longer than 32 bits";
            if (count > 0)
                addCodeword (length, count);
            entry += count;
        }
    }
    if (bits.hasEnded())
        return {};

    if (space > whole)
        return name + "'s codeword lengths overfill its code";
    if (book.usedEntries > 0 && space < whole && ! (book.usedEntries == 1 && lastLength == 1))
        return name + "'s codeword lengths leave its code incomplete";

    book.lookupType = (int) bits.read (4);
    if (book.lookupType == 1 || book.lookupType == 2)
    {
        bits.skip (32 + 32); // the least value and the step between values
        const auto valueBits = bits.read (4) + 1;
        bits.skip (1);       // whether the values accumulate
        const auto values = book.lookupType == 1 ? latticeValues (book.entries, book.dimensions) : book.entries * book.dimensions;
        bits.skip ((juce::uint64) values * (juce::uint64) juce::jmax ((juce::int64) 0, valueBits));
    }
    else if (book.lookupType > 2)
    {
        return name + " has a lookup of type " + juce::String (book.lookupType) + ", where types 0 to 2 are defined";
    }

    // (The decoder looks for the lattice's side forever.)
    if (book.lookupType == 1 && book.dimensions == 0 && book.usedEntries > 0 && ! bits.hasEnded())
        return name + " is a lattice of no dimensions";
    return {};
}

// The reason a reference to a codebook is wrong: none, one past those there are, or one whose
// vectors can't be decoded where vectors are.
juce::String checkCodebookUse (const std::vector<Codebook>& books, juce::int64 index, bool forVectors, const juce::String& user)
{
    if (index < 0 || index >= (juce::int64) books.size())
        return user + " names " + codebook (index) + ", of " + juce::String ((int) books.size());
    if (forVectors && ! books[(size_t) index].holdsVectors())
        return user + " decodes vectors with " + codebook (index) + ", which holds none";
    return {};
}

juce::String readFloor (BitReader& bits, const juce::String& name, const std::vector<Codebook>& books)
{
    const auto type = bits.read (16);
    if (type == 0)
    {
        const auto order = bits.read (8);
        const auto rate = bits.read (16);
        const auto barkMapSize = bits.read (16);
        bits.skip (6 + 8); // amplitude bits and offset
        const auto numBooks = bits.read (4) + 1;
        if (bits.hasEnded())
            return {};
        if (order == 0 || rate == 0 || barkMapSize == 0)
            return name + " gives an order, rate or Bark map size of 0";
        for (juce::int64 i = 0; i < numBooks; ++i)
        {
            const auto book = bits.read (8);
            if (bits.hasEnded())
                return {};
            if (auto why = checkCodebookUse (books, book, true, name); why.isNotEmpty())
                return why;
        }
        return {};
    }

    if (type != 1)
        return bits.hasEnded() ? juce::String() : name + " is of type " + juce::String (type) + ", where types 0 and 1 are defined";

    const auto partitions = bits.read (5);
    std::array<int, 32> partitionClass {};
    int maxClass = -1;
    for (juce::int64 i = 0; i < partitions; ++i)
        maxClass = juce::jmax (maxClass, partitionClass[(size_t) i] = (int) bits.read (4));
    if (bits.hasEnded())
        return {};

    std::array<int, 16> classDimensions {};
    for (int c = 0; c <= maxClass && ! bits.hasEnded(); ++c)
    {
        classDimensions[(size_t) c] = (int) bits.read (3) + 1;
        const auto subclasses = bits.read (2);
        if (subclasses > 0)
            if (auto why = checkCodebookUse (books, bits.read (8), false, name); why.isNotEmpty() && ! bits.hasEnded())
                return why;
        for (int s = 0; s < (1 << juce::jmax ((juce::int64) 0, subclasses)); ++s)
            if (const auto book = bits.read (8) - 1; book >= 0)
                if (auto why = checkCodebookUse (books, book, false, name); why.isNotEmpty() && ! bits.hasEnded())
                    return why;
    }

    bits.skip (2); // the multiplier
    const auto rangeBits = bits.read (4);
    if (bits.hasEnded())
        return {};

    // The points' x, the two ends first: at most 65, no two the same.
    std::vector<juce::int64> xs { 0, (juce::int64) 1 << rangeBits };
    for (juce::int64 i = 0; i < partitions; ++i)
    {
        if (xs.size() + (size_t) classDimensions[(size_t) partitionClass[(size_t) i]] > 65)
            return name + " has more than 65 points";
        for (int d = 0; d < classDimensions[(size_t) partitionClass[(size_t) i]]; ++d)
            xs.push_back (bits.read ((int) rangeBits));
    }
    if (bits.hasEnded())
        return {};

    std::sort (xs.begin(), xs.end());
    if (const auto twice = std::adjacent_find (xs.begin(), xs.end()); twice != xs.end())
        return name + " gives the point " + juce::String (*twice) + " twice";
    return {};
}

juce::String readResidue (BitReader& bits, const juce::String& name, const std::vector<Codebook>& books)
{
    const auto type = bits.read (16);
    if (type > 2)
        return name + " is of type " + juce::String (type) + ", where types 0 to 2 are defined";

    bits.skip (3 * 24); // begin, end and partition size
    const auto classifications = bits.read (6) + 1;
    const auto classbook = bits.read (8);

    std::vector<juce::int64> cascade;
    for (juce::int64 i = 0; i < classifications && ! bits.hasEnded(); ++i)
    {
        const auto low = bits.read (3);
        const auto high = bits.read (1) == 1 ? bits.read (5) : 0;
        cascade.push_back (high * 8 + low);
    }
    for (const auto stages : cascade)
        for (int stage = 0; stage < 8; ++stage)
            if ((stages & (1 << stage)) != 0)
                if (auto why = checkCodebookUse (books, bits.read (8), true, name); why.isNotEmpty() && ! bits.hasEnded())
                    return why;
    if (bits.hasEnded())
        return {};

    // The classbook codes the classifications of as many partitions as its dimensions, in its
    // entries.
    if (auto why = checkCodebookUse (books, classbook, false, name); why.isNotEmpty())
        return why;
    const auto& book = books[(size_t) classbook];
    if (book.dimensions == 0)
        return name + " classifies with " + codebook (classbook) + ", which has no dimensions";
    juce::int64 codes = 1;
    for (juce::int64 d = 0; d < book.dimensions; ++d)
        if ((codes *= classifications) > book.entries)
            return name + " classifies with " + codebook (classbook) + ", which has too few entries for its "
                 + juce::String (classifications) + " classifications";
    return {};
}

juce::String readMapping (BitReader& bits, const juce::String& name, int numChannels, juce::int64 floors, juce::int64 residues)
{
    const auto type = bits.read (16);
    if (type != 0)
        return bits.hasEnded() ? juce::String() : name + " is of type " + juce::String (type) + ", where only 0 is defined";

    const auto submaps = bits.read (1) == 1 ? bits.read (4) + 1 : 1;
    if (bits.read (1) == 1)
    {
        const auto steps = bits.read (8) + 1;
        const auto channelBits = ilog (numChannels - 1);
        for (juce::int64 i = 0; i < steps && ! bits.hasEnded(); ++i)
        {
            const auto magnitude = bits.read (channelBits), angle = bits.read (channelBits);
            if (! bits.hasEnded() && (magnitude == angle || magnitude >= numChannels || angle >= numChannels))
                return name + " couples channel " + juce::String (magnitude) + " with channel " + juce::String (angle)
                     + ", of " + juce::String (numChannels);
        }
    }
    if (const auto reserved = bits.read (2); reserved > 0)
        return name + "'s reserved field is not 0";

    if (submaps > 1)
        for (int c = 0; c < numChannels; ++c)
            if (const auto submap = bits.read (4); submap >= submaps)
                return name + " gives channel " + juce::String (c) + " submap " + juce::String (submap) + ", of " + juce::String (submaps);

    for (juce::int64 s = 0; s < submaps && ! bits.hasEnded(); ++s)
    {
        bits.skip (8); // unused
        const auto floor = bits.read (8), residue = bits.read (8);
        if (bits.hasEnded())
            break;
        if (floor >= floors)
            return name + " names floor " + juce::String (floor) + ", of " + juce::String (floors);
        if (residue >= residues)
            return name + " names residue " + juce::String (residue) + ", of " + juce::String (residues);
    }
    return {};
}
} // namespace

juce::String checkVorbisSetup (const juce::uint8* packet, size_t size, int numChannels)
{
    if (size < 7 || packet[0] != 5 || std::memcmp (packet + 1, "vorbis", 6) != 0)
        return "it is not a setup header";

    BitReader bits (packet + 7, size - 7);
    const auto cutShort = juce::String ("it ends before its last field");
    // Each section's reader answers what is wrong before the packet ends; an end of the packet
    // met on the way is said here.
    const auto reason = [&] (const juce::String& why) { return bits.hasEnded() ? cutShort : why; };

    std::vector<Codebook> books ((size_t) (bits.read (8) + 1));
    for (size_t i = 0; i < books.size() && ! bits.hasEnded(); ++i)
        if (auto why = readCodebook (bits, (int) i, books[i]); why.isNotEmpty())
            return reason (why);

    const auto transforms = bits.read (6) + 1;
    for (juce::int64 i = 0; i < transforms && ! bits.hasEnded(); ++i)
        if (const auto type = bits.read (16); type > 0)
            return "a time-domain transform is of type " + juce::String (type) + ", where only 0 is defined";

    const auto floors = bits.read (6) + 1;
    for (juce::int64 i = 0; i < floors && ! bits.hasEnded(); ++i)
        if (auto why = readFloor (bits, "floor " + juce::String (i), books); why.isNotEmpty())
            return reason (why);

    const auto residues = bits.read (6) + 1;
    for (juce::int64 i = 0; i < residues && ! bits.hasEnded(); ++i)
        if (auto why = readResidue (bits, "residue " + juce::String (i), books); why.isNotEmpty())
            return reason (why);

    const auto mappings = bits.read (6) + 1;
    for (juce::int64 i = 0; i < mappings && ! bits.hasEnded(); ++i)
        if (auto why = readMapping (bits, "mapping " + juce::String (i), numChannels, floors, residues); why.isNotEmpty())
            return reason (why);

    const auto modes = bits.read (6) + 1;
    for (juce::int64 i = 0; i < modes && ! bits.hasEnded(); ++i)
    {
        const auto name = "mode " + juce::String (i);
        bits.skip (1); // short or long blocks
        const auto window = bits.read (16), transform = bits.read (16), mapping = bits.read (8);
        if (bits.hasEnded())
            break;
        if (window != 0 || transform != 0)
            return name + " has a window or transform of type " + juce::String (window != 0 ? window : transform) + ", where only 0 is defined";
        if (mapping >= mappings)
            return name + " names mapping " + juce::String (mapping) + ", of " + juce::String (mappings);
    }

    if (bits.read (1) != 1)
        return bits.hasEnded() ? cutShort : juce::String ("it has no framing bit at its end");
    return {};
}

//==============================================================================
namespace
{
juce::uint32 oggChecksum (const juce::uint8* data, size_t size, juce::uint32 crc = 0)
{
    static const auto table = []
    {
        std::array<juce::uint32, 256> t {};
        for (juce::uint32 i = 0; i < 256; ++i)
        {
            auto r = i << 24;
            for (int bit = 0; bit < 8; ++bit)
                r = (r & 0x80000000u) != 0 ? (r << 1) ^ 0x04c11db7u : r << 1;
            t[i] = r;
        }
        return t;
    }();

    for (size_t i = 0; i < size; ++i)
        crc = (crc << 8) ^ table[(crc >> 24) ^ data[i]];
    return crc;
}

} // namespace

juce::String VorbisHeaderPages::addPage (juce::InputStream& in, const juce::uint8* page, juce::int64 body, int numChannels, const juce::String& where)
{
    const int numSegments = page[26];
    size_t bodySize = 0;
    for (int i = 0; i < numSegments; ++i)
        bodySize += page[27 + i];

    juce::HeapBlock<juce::uint8> bytes (bodySize);
    if (bodySize > 0 && ! readAt (in, body, bytes.get(), (int) bodySize))
        return "the Vorbis headers of " + where + " are cut short";

    // The decoder passes over a page whose checksum is wrong, and joins the next one's packets
    // with what it has: the pages must be the ones it takes.
    juce::uint8 head[27 + 255];
    std::memcpy (head, page, (size_t) (27 + numSegments));
    std::memset (head + 22, 0, 4);
    const auto crc = oggChecksum (bytes.get(), bodySize, oggChecksum (head, (size_t) (27 + numSegments)));
    if (crc != juce::ByteOrder::littleEndianInt (page + 22))
        return "a page of the Vorbis headers of " + where + " has a wrong checksum";

    const auto sequence = juce::ByteOrder::littleEndianInt (page + 18);
    if (started && sequence != nextSequence)
        return "the Vorbis headers of " + where + " lie on pages out of sequence";
    if (((page[5] & 1) != 0) != packetOpen)
        return "the Vorbis headers of " + where + " lie on pages that do not join";
    started = true;
    nextSequence = sequence + 1;

    size_t at = 0;
    for (int i = 0; i < numSegments && packetsEnded < 3; ++i)
    {
        const auto length = page[27 + i];
        if (packetsEnded == 2)
            setup.append (bytes.get() + at, length);
        at += length;
        packetOpen = length == 255;
        if (! packetOpen && ++packetsEnded == 3)
        {
            const auto why = checkVorbisSetup (static_cast<const juce::uint8*> (setup.getData()), setup.getSize(), numChannels);
            setup.reset();
            if (why.isNotEmpty())
                return "the Vorbis setup header of " + where + " cannot be decoded: " + why;
        }
    }
    return {};
}
} // namespace vesk::sample_check
