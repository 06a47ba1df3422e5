/*
 * Mutates one structural piece of a RIFF/WAV, AIFF, FLAC or Ogg file in place for fuzzing, with
 * mutateAudio choosing the mutator by kind. Each mutator first parses what it can of the layout
 * (chunks, metadata blocks and frame headers, or pages and the packets their segments form), picks
 * one edit at random, and then often restores the sizes or checksums the edit upset, so the damage
 * gets past the container's first checks. The parsers cap how many entries they collect, and most
 * spans taken from them are clamped to the bytes present. A mutator returns false when it found
 * nothing it could edit, and true otherwise.
 */
#include "tests/fuzz/harness/MutationTools.h"

#include "tests/support/FlacFraming.h"
#include "tests/support/HostileAudio.h"

#include <algorithm>

namespace vesk::fuzz::mutations
{
namespace
{
//==============================================================================
// Chunks: RIFF's (little-endian sizes) and AIFF's (big-endian).
struct Chunk
{
    // Offset of the four-byte id; chunksOf only records chunks whose 8-byte header lies inside the
    // scanned range.
    size_t at; // of the id
    // Taken as read, so it may be odd or run past the file's end.
    u64 size;  // as its field says

    // The bytes the chunk occupies: its 8-byte header, the body and one pad byte when the size is
    // odd, clamped to what is left of the file. For example a size of 5 at offset 12 of a 100-byte
    // file spans 8 + 5 + 1 = 14 bytes, while a size of 0xffffffff there spans the remaining 88.
    size_t span (const Bytes& b) const { return (size_t) std::min<u64> (8 + size + (size & 1), b.size() - at); }
};

// Lists the chunks lying one after another from `from`, stepping over each header, size and pad
// byte, with sizes in the given byte order. It stops once a whole header no longer fits before
// `end`, or at 4096 chunks; the last chunk's body may still run past `end`. For example sizes 16
// and 3 from offset 12 give chunks at 12 and 36, and the next would start at 48.
std::vector<Chunk> chunksOf (const Bytes& b, size_t from, size_t end, bool bigEndian)
{
    std::vector<Chunk> chunks;
    end = std::min (end, b.size());
    // The position is a u64 so that adding a size near 0xffffffff moves it past `end` instead of
    // wrapping.
    for (auto at = (u64) from; at + 8 <= end && chunks.size() < 4096;)
    {
        const auto size = getNumber (b, (size_t) at + 4, 4, bigEndian);
        chunks.push_back ({ (size_t) at, size });
        at += 8 + size + (size & 1);
    }
    return chunks;
}

// A field of the format chunk, as its offset and its width in bytes.
struct Field
{
    size_t offset; // in the chunk's body
    int bytes;
};

// What mutateChunks needs to know about one family of chunked files: the byte order of its sizes,
// the ids it swaps in and the format chunk's fields. The lists also hold the other family's marks,
// so an edit can make a file claim the other layout.
struct ChunkForm
{
    bool bigEndian;
    std::vector<const char*> magics;   // the file's first four bytes
    std::vector<const char*> types;    // its next kind, at byte 8
    std::vector<const char*> ids;      // chunk ids to rename to and insert
    const char* formatId;              // the chunk whose fields are edited
    std::vector<Field> formatFields;
    std::vector<u64> formatValues;     // values of the format's first field worth trying
};

// Little-endian RIFF. The fields are those of a WAVE "fmt " body up to its extensible part: format
// tag, channels, sample rate, byte rate, block alignment, bits per sample, extension size, valid
// bits, channel mask and the first four bytes of the subformat.
const ChunkForm riffForm {
    false,
    { "RIFF", "RF64", "BW64", "RIFX", "FORM" },
    { "WAVE", "WAVX", "AIFF" },
    { "fmt ", "data", "LIST", "ds64", "JUNK", "fact", "smpl", "cue ", "bext", "iXML", "INFO", "PAD ", "    ", "\0\0\0\0" },
    "fmt ",
    { { 0, 2 }, { 2, 2 }, { 4, 4 }, { 8, 4 }, { 12, 2 }, { 14, 2 }, { 16, 2 }, { 18, 2 }, { 20, 4 }, { 24, 2 }, { 26, 2 } },
    { 1, 3, 6, 7, 2, 0x11, 0xfffe, 0, 0xffff },
};

// Big-endian AIFF and AIFF-C, edited through the COMM chunk.
const ChunkForm aiffForm {
    true,
    { "FORM", "RIFF" },
    { "AIFF", "AIFC", "WAVE" },
    { "COMM", "SSND", "FVER", "MARK", "INST", "APPL", "ANNO", "NAME", "ID3 ", "COMT", "\0\0\0\0" },
    "COMM",
    // channels, frames, bits, the rate's exponent and mantissa, and an AIFF-C's encoding.
    { { 0, 2 }, { 2, 4 }, { 6, 2 }, { 8, 2 }, { 10, 4 }, { 14, 4 }, { 18, 4 } },
    { 0, 1, 2, 64, 65, 0xffff },
};

// Four-character compression types written over an AIFF-C's encoding field.
const std::vector<const char*> aiffEncodings { "NONE", "sowt", "fl32", "FL32", "twos", "fl64", "ulaw", "alaw", "ima4", "in24", "raw ", "\0\0\0\0" };
// Two-byte values written over the exponent of the COMM chunk's sample rate.
const std::vector<u64> aiffExponents { 0, 0x3fff, 0x400e, 0x4000, 0x401e, 0x401f, 0x4020, 0x7fff, 0x8000, 0xc00e, 0xffff };

// Sets the size field of the form (at 4) by the bytes added (or taken) after it.
void growForm (Bytes& b, long long delta, bool bigEndian)
{
    // Files shorter than 8 bytes have no size field to adjust and are left alone.
    if (b.size() >= 8)
        putNumber (b, 4, getNumber (b, 4, 4, bigEndian) + (u64) delta, 4, bigEndian);
}

// Makes one edit to the chunks after the 12-byte form header (magic, size, type): the header's
// marks, a size, a format field, or a chunk moved, copied, removed, renamed or added. Returns
// false only when the format edit finds no format chunk or fits refuses a copy.
bool mutateChunks (Bytes& b, Random& r, const ChunkForm& form)
{
    const auto chunks = chunksOf (b, 12, b.size(), form.bigEndian);
    const auto op = r.below (8);

    // One time in eight, or whenever no chunk was found, only the magic or the type is rewritten;
    // the type needs a file of at least 12 bytes.
    if (op == 7 || chunks.empty())
    {
        // The file's marks.
        if (r.chance (50))
            b.replace (0, 4, r.pick (form.magics), 4);
        else if (b.size() >= 12)
            b.replace (8, 4, r.pick (form.types), 4);
        return true;
    }

    // Past the check above, op is 0 to 6 and there is a chunk to pick.
    const auto& chunk = r.pick (chunks);
    switch (op)
    {
        case 0: // a size: the form's own or a chunk's
            // Only the size field is written, so the form's or chunk's length no longer agrees
            // with the bytes that follow.
            setEdge (b, r, r.chance (15) ? 4 : chunk.at + 4, 4, form.bigEndian);
            return true;
        case 1: // a field of the format chunk
        {
            // Only the first chunk whose id matches the format chunk is edited, since the loop
            // returns on it.
            for (const auto& c : chunks)
                if (startsWith (b, c.at, form.formatId))
                {
                    const auto& field = r.pick (form.formatFields);
                    const auto at = c.at + 8 + field.offset;
                    // For AIFF, offset 8 is the sample rate's exponent and offset 18 an AIFF-C's
                    // encoding, and each usually gets a value from its own list. The first field
                    // gets a listed value half the time, and every other case goes to setEdge.
                    if (form.bigEndian && field.offset == 8 && r.chance (60))
                        putNumber (b, at, r.pick (aiffExponents), 2, true);
                    else if (form.bigEndian && field.offset == 18 && r.chance (80) && at + 4 <= b.size())
                        b.replace (at, 4, r.pick (aiffEncodings), 4);
                    else if (field.offset == 0 && r.chance (50))
                        putNumber (b, at, r.pick (form.formatValues), field.bytes, form.bigEndian);
                    else
                        setEdge (b, r, at, field.bytes, form.bigEndian);
                    return true;
                }
            // No format chunk was found, so nothing changed.
            return false;
        }
        case 2: // a chunk moved before another
        {
            // The chunk is cut out whole, clamped to the file. The chunks are then parsed again
            // because every offset after it has moved. It goes back in before a randomly chosen
            // remaining chunk, or right after the form header when none is left. The total length
            // is unchanged, so the form's size is not touched.
            const auto moved = b.substr (chunk.at, chunk.span (b));
            b.erase (chunk.at, moved.size());
            const auto rest = chunksOf (b, 12, b.size(), form.bigEndian);
            b.insert (rest.empty() ? std::min<size_t> (12, b.size()) : r.pick (rest).at, moved);
            return true;
        }
        case 3: // a chunk twice
        {
            const auto copy = b.substr (chunk.at, chunk.span (b));
            // When fits refuses the added length, nothing changes.
            if (! fits (b, copy.size()))
                return false;
            // Inserting at the chunk's own offset puts the copy directly before the original;
            // otherwise it is appended at the file's end. Either way the form's size grows by the
            // copy's length.
            b.insert (r.chance (50) ? chunk.at : b.size(), copy);
            growForm (b, (long long) copy.size(), form.bigEndian);
            return true;
        }
        case 4: // a chunk taken out
        {
            const auto span = chunk.span (b);
            // The form's size shrinks by the clamped span; no other chunk's size is adjusted.
            b.erase (chunk.at, span);
            growForm (b, -(long long) span, form.bigEndian);
            return true;
        }
        case 5: // a chunk renamed
            // Only the id changes, so the body keeps its old size under a new name.
            b.replace (chunk.at, 4, r.pick (form.ids), 4);
            return true;
        default: // a chunk of its own put in, its size any, odd or beyond the file
        {
            // The body has 0 to 40 random bytes. 60% of the time the size field gives its true
            // length; otherwise it is an edge value, which may be odd or exceed the file.
            auto body = randomBytes (r, r.below (41));
            auto size = r.chance (60) ? (u64) body.size() : edgeValue (r, 32, body.size(), b.size());
            auto added = Bytes (r.pick (form.ids), 4) + number (size, 4, form.bigEndian) + body;
            // An odd body gets its pad byte only half the time. For example a 5-byte body takes 8
            // + 5 + 1 = 14 bytes with the pad and 13 without.
            if (r.chance (50) && (body.size() & 1) != 0)
                added += '\0';
            b.insert (r.chance (50) ? chunk.at : b.size(), added);
            // The form's size grows by exactly what was inserted, even when the new chunk's own
            // size field disagrees.
            growForm (b, (long long) added.size(), form.bigEndian);
            return true;
        }
    }
}

// RF64's 64-bit sizes (ds64: the RIFF's, the data's, the frames', the table's length), the peak
// cache's INFO texts, and the chunks as any RIFF's.
bool mutateRiff (Bytes& b, Random& r)
{
    // Two ops in ten edit an RF64's ds64 sizes or, on other files, turn one with a data chunk into
    // an RF64 through makeRf64. One in ten replaces an INFO text, and everything else goes to
    // mutateChunks.
    const auto chunks = chunksOf (b, 12, b.size(), false);
    const bool rf64 = startsWith (b, 0, "RF64") || startsWith (b, 0, "BW64");
    const auto op = r.below (10);

    if (op < 2 && rf64 && ! chunks.empty() && startsWith (b, 12, "ds64"))
    {
        // The ds64 body starts at 20. Its 64-bit RIFF size, data size and frame count sit at 20,
        // 28 and 36, and the table's 32-bit length at 44, all little-endian.
        const auto field = r.pick (std::vector<size_t> { 0, 8, 16 });
        if (r.chance (85))
            setEdge (b, r, 20 + field, 8, false);
        else
            setEdge (b, r, 44, 4, false);
        return true;
    }

    // With op below 2 on an RF64 whose first chunk is not ds64, neither branch runs, and the file
    // goes to mutateChunks.
    if (op < 2 && ! rf64)
    {
        // Made an RF64.
        size_t dataAt = 0;
        // The loop keeps overwriting dataAt, so the last data chunk is the one used; 0 means none
        // was found, since chunks start at 12 or later.
        for (const auto& c : chunks)
            if (startsWith (b, c.at, "data"))
                dataAt = c.at;
        if (dataAt == 0 || b.size() < 12)
            return false;
        makeRf64 (b, dataAt, r.chance (80) ? "RF64" : "BW64");
        return true;
    }

    if (op == 2)
    {
        // An INFO text replaced, its sizes and the list's made to fit.
        for (const auto& list : chunks)
            if (startsWith (b, list.at, "LIST") && (startsWith (b, list.at + 8, "INFO") || startsWith (b, list.at + 8, "info")))
            {
                // The list's items begin after its 8-byte header and the four-byte "INFO" type,
                // and end where the list's clamped span does.
                const auto items = chunksOf (b, list.at + 12, list.at + list.span (b), false);
                if (items.empty())
                    return false;
                const auto& item = r.pick (items);
                const auto& text = r.pick (edgeTexts());
                // The text gets its NUL terminator, then a pad byte when that makes the length
                // odd; the size field counts the terminator but not the pad.
                auto replacement = text + '\0';
                if ((replacement.size() & 1) != 0)
                    replacement += '\0';
                const auto oldSpan = item.span (b);
                // The item keeps its four-byte id; only its size and text are replaced.
                b.replace (item.at, oldSpan, Bytes (b, item.at, 4) + number (text.size() + 1, 4, false) + replacement);
                // delta is the item's new span minus its old one, and both the list's size and the
                // form's size move by it. For example an item of size 5 spans 14 bytes; replaced
                // by "ab" (written as "ab\0" plus a pad) it spans 12, so delta is -2.
                const auto delta = (long long) (8 + replacement.size()) - (long long) oldSpan;
                putNumber (b, list.at + 4, getNumber (b, list.at + 4, 4, false) + (u64) delta, 4, false);
                growForm (b, delta, false);
                return true;
            }
        return false;
    }

    return mutateChunks (b, r, riffForm);
}

bool mutateAiff (Bytes& b, Random& r)
{
    // One time in five, the first SSND chunk's offset (body byte 0, 70% of the time) or its block
    // size (byte 4) is set to an edge value. Without an SSND chunk the file falls through to the
    // generic chunk edits.
    if (r.chance (20))
    {
        // The sound data's offset or block size.
        for (const auto& c : chunksOf (b, 12, b.size(), true))
            if (startsWith (b, c.at, "SSND"))
            {
                setEdge (b, r, c.at + 8 + (r.chance (70) ? 0 : 4), 4, true);
                return true;
            }
    }
    return mutateChunks (b, r, aiffForm);
}

//==============================================================================
// FLAC: the metadata blocks (a type, a last flag and a 24-bit length each) and the frames' headers
// (their checksum of 8 bits made right again, and the frame's 16 bits after).
} // namespace

// Finds where "fLaC" begins: at 0, or right after a leading ID3v2 tag, and npos otherwise. The
// tag's size is four bytes of 7 bits each, and a set footer flag (0x10 in byte 5) adds 10 more.
// For example size bytes 00 00 02 01 give 2 * 128 + 1 = 257, so the marker is looked for at 10 +
// 257 = 267.
size_t flacStart (const Bytes& b)
{
    if (startsWith (b, 0, "fLaC"))
        return 0;
    if (startsWith (b, 0, "ID3") && b.size() >= 10)
    {
        const auto size = ((u64) ((u8) b[6] & 0x7f) << 21) | ((u64) ((u8) b[7] & 0x7f) << 14) | ((u64) ((u8) b[8] & 0x7f) << 7) | ((u8) b[9] & 0x7f);
        const auto at = 10 + size + (((u8) b[5] & 0x10) != 0 ? 10 : 0);
        if (at < b.size() && startsWith (b, (size_t) at, "fLaC"))
            return (size_t) at;
    }
    return std::string::npos;
}

namespace
{
struct Block
{
    // The block's length is kept as stored and may pass the file's end.
    size_t at; // of its header
    int type;
    bool last;
    size_t length;
};

// Walks the metadata blocks from just after "fLaC". Each header holds the last flag in its top
// bit, a 7-bit type and a 24-bit big-endian length. It stops after the block flagged last, when a
// 4-byte header no longer fits, or at 1024 blocks, so the list can end without a last block.
std::vector<Block> blocksOf (const Bytes& b, size_t start)
{
    std::vector<Block> blocks;
    for (size_t at = start + 4; at + 4 <= b.size() && blocks.size() < 1024;)
    {
        const auto header = (u8) b[at];
        const auto length = (size_t) getNumber (b, at + 1, 3, true);
        blocks.push_back ({ at, header & 0x7f, (header & 0x80) != 0, length });
        if ((header & 0x80) != 0)
            break;
        at += 4 + length;
    }
    return blocks;
}

struct FrameHeader
{
    bool variable = false;
    int blockCode = 0, rateCode = 0, channelCode = 0, sizeCode = 0;
    bool reserved = false;
    // The coded frame or sample number, at most 36 bits.
    u64 number = 0;
    // The optional one- or two-byte block size and sample rate that follow the number when their
    // codes call for them.
    u64 blockExtra = 0, rateExtra = 0;
};

// The header at p with a right checksum, and its length with the checksum; 0 when there is none.
size_t parseFrameHeader (const Bytes& b, size_t p, FrameHeader& h)
{
    // The header needs 0xff, then 0xf8 or 0xf9, whose low bit is the variable-blocking flag.
    if (p + 6 > b.size() || (u8) b[p] != 0xff || ((u8) b[p + 1] & 0xfe) != 0xf8)
        return 0;
    h.variable = ((u8) b[p + 1] & 1) != 0;
    h.blockCode = (u8) b[p + 2] >> 4;
    h.rateCode = (u8) b[p + 2] & 15;
    h.channelCode = (u8) b[p + 3] >> 4;
    h.sizeCode = ((u8) b[p + 3] >> 1) & 7;
    h.reserved = ((u8) b[p + 3] & 1) != 0;

    auto i = p + 4;
    const auto first = (u8) b[i++];
    int more = 0;
    if (first < 0x80)
        h.number = first;
    else
    {
        // The coded number works like UTF-8. A first byte below 0x80 is the whole number;
        // otherwise each 1 bit after the top one adds a continuation byte, and the first byte
        // keeps the bits below them. For example 0xC5 has one such bit, keeps 0xC5 & 0x1f = 5 and
        // takes 6 more bits from the next byte.
        while (more < 6 && (first & (0x40 >> more)) != 0)
            ++more;
        // A lead byte of the form 10xxxxxx counts no continuation bytes, so it cannot start a
        // number.
        if (more == 0)
            return 0;
        h.number = first & (0x3f >> more);
        for (int k = 0; k < more; ++k, ++i)
            h.number = (h.number << 6) | (i < b.size() ? ((u8) b[i] & 0x3f) : 0);
    }
    // Block size codes 6 and 7 take one and two extra bytes; sample rate code 12 takes one, and 13
    // or 14 take two.
    const int blockBytes = h.blockCode == 6 ? 1 : h.blockCode == 7 ? 2 : 0;
    const int rateBytes = h.rateCode == 12 ? 1 : (h.rateCode == 13 || h.rateCode == 14) ? 2 : 0;
    h.blockExtra = getNumber (b, i, blockBytes, true);
    i += (size_t) blockBytes;
    h.rateExtra = getNumber (b, i, rateBytes, true);
    i += (size_t) rateBytes;
    // The CRC-8 covers every byte from the sync to just before the checksum; a header whose
    // checksum byte is missing or differs is rejected.
    if (i >= b.size() || flac_framing::crc8 (reinterpret_cast<const u8*> (b.data()) + p, i - p) != (u8) b[i])
        return 0;
    // The returned length includes the checksum byte.
    return i + 1 - p;
}

// Rebuilds the header bytes from h and appends a CRC-8 computed over them. The extra bytes follow
// whatever the codes now say.
Bytes writeFrameHeader (const FrameHeader& h)
{
    Bytes out;
    out += (char) 0xff;
    out += (char) (0xf8 | (h.variable ? 1 : 0));
    out += (char) ((h.blockCode << 4) | h.rateCode);
    out += (char) ((h.channelCode << 4) | (h.sizeCode << 1) | (h.reserved ? 1 : 0));

    // The number is masked to 36 bits, the most that parseFrameHeader's longest form can hold (six
    // continuation bytes of six bits each).
    flac_framing::appendCodedNumber (out, h.number & maskOf (36));
    out += number (h.blockExtra, h.blockCode == 6 ? 1 : h.blockCode == 7 ? 2 : 0, true);
    out += number (h.rateExtra, h.rateCode == 12 ? 1 : (h.rateCode == 13 || h.rateCode == 14) ? 2 : 0, true);
    out += (char) flac_framing::crc8 (reinterpret_cast<const u8*> (out.data()), out.size());
    return out;
}

// Builds a whole block with the last flag as asked and a 24-bit big-endian length matching the
// body. Padding gets up to 63 zero bytes, the application block a fixed four-byte id and up to 15
// random bytes, and the seek table 1 to 4 points of 18 bytes. Any type without its own case gets
// up to 47 random bytes.
Bytes metadataBlock (Random& r, int type, bool last)
{
    Bytes body;
    switch (type)
    {
        case 1: body = Bytes (r.below (64), '\0'); break;
        case 2: body = "Qlxa" + randomBytes (r, r.below (16)); break;
        case 3: // seek points: sample, offset, frames
            for (size_t i = 0, n = 1 + r.below (4); i < n; ++i)
                body += number (edgeValue (r, 64, i * 4096, 0), 8, true) + number (edgeValue (r, 64, 0, 0), 8, true)
                      + number (edgeValue (r, 16, 4096, 0), 2, true);
            break;
        case 4: // the vendor and the comments, their lengths little-endian
            // The vendor's length, the comment count and the comment's length are each correct
            // half the time (6, 1 and 7) and an edge value otherwise, so they may disagree with
            // the texts after them.
            body = number (r.chance (50) ? 6 : edgeValue (r, 32, 6, 0), 4, false) + "vendor" + number (r.chance (50) ? 1 : edgeValue (r, 32, 1, 0), 4, false)
                 + number (r.chance (50) ? 7 : edgeValue (r, 32, 7, 0), 4, false) + "TITLE=x";
            break;
        case 6: // a picture: its type, texts and sizes big-endian
            // Picture type 3, a MIME length of 9, an empty description, width and height 1, depth
            // 24, a zero count and a 4-byte data length. The MIME, description and data lengths
            // are each true only half the time.
            body = number (3, 4, true) + number (r.chance (50) ? 9 : edgeValue (r, 32, 9, 0), 4, true) + "image/png"
                 + number (r.chance (50) ? 0 : edgeValue (r, 32, 0, 0), 4, true) + number (1, 4, true) + number (1, 4, true)
                 + number (24, 4, true) + number (0, 4, true) + number (r.chance (50) ? 4 : edgeValue (r, 32, 4, 0), 4, true) + "\x89PNG";
            break;
        default: body = randomBytes (r, r.below (48)); break;
    }
    return Bytes (1, (char) ((last ? 0x80 : 0) | type)) + number (body.size(), 3, true) + body;
}

// Locates the stream and its metadata blocks, returning false without either, then makes one edit.
// Five times in twelve it edits an audio frame's header. Otherwise it edits a block's length, type
// or last flag, or a STREAMINFO field; adds, removes or copies a block; sets a number inside a
// block; or puts an ID3 tag in front.
bool mutateFlac (Bytes& b, Random& r)
{
    const auto start = flacStart (b);
    if (start == std::string::npos)
        return false;
    const auto blocks = blocksOf (b, start);
    if (blocks.empty())
        return false;
    const auto& block = r.pick (blocks);
    // Audio frames are searched for from the end of the last block found, clamped to the file.
    const auto audioStart = std::min (b.size(), blocks.back().at + 4 + blocks.back().length);

    // A frame's header most often: what the decoder is handed frame by frame.
    switch (r.below (12))
    {
        case 0: // a block's length
            // Only the length field changes, so the next block's header is looked for at another
            // place.
            putNumber (b, block.at + 1, edgeValue (r, 24, block.length, b.size() - block.at), 3, true);
            return true;
        case 1: // a block's type or last flag
            if (r.chance (50))
                b[block.at] = (char) ((block.last ? 0x80 : 0) | r.pick (std::vector<int> { 0, 1, 2, 3, 4, 5, 6, 7, 126, 127 }));
            else
                b[block.at] = (char) ((u8) b[block.at] ^ 0x80);
            return true;
        case 2: // a field of the stream information
        {
            // Stream information must be the first block; without it, nothing changes.
            if (blocks.front().type != 0)
                return false;
            // Each pair is a field's bit offset from the body's start and its width. In order:
            // minimum and maximum block size, minimum and maximum frame size, sample rate,
            // channels less one, bits per sample less one, and the total sample count.
            static const std::vector<std::pair<int, int>> fields { { 0, 16 }, { 16, 16 }, { 32, 24 }, { 56, 24 }, { 80, 20 },
                                                                   { 100, 3 }, { 103, 5 }, { 108, 36 } };
            const auto& f = r.pick (fields);
            const auto at = blocks.front().at + 4;
            putBits (b, at, f.first, f.second, edgeValue (r, f.second, getBits (b, at, f.first, f.second), b.size()));
            return true;
        }
        case 3: // a block of its own put in after one
        {
            // When the chosen block was last, the new block takes the last flag and the chosen one
            // loses it, so the chain still ends once.
            const bool afterLast = block.last;
            auto added = metadataBlock (r, r.pick (std::vector<int> { 0, 1, 2, 3, 4, 5, 6, 9 }), afterLast);
            if (afterLast)
                b[block.at] = (char) ((u8) b[block.at] & 0x7f);
            // The block is inserted right after the chosen block's stored length, or at the file's
            // end if that length runs past it.
            b.insert (std::min (b.size(), block.at + 4 + block.length), added);
            return true;
        }
        case 4: // a block taken out, or twice
        {
            const auto span = std::min (b.size() - block.at, 4 + block.length);
            if (r.chance (50))
            {
                b.erase (block.at, span);
                // Removing the last block passes its flag to the block that ended exactly where it
                // began, so the chain still has an end.
                if (block.last && blocks.size() > 1)
                    for (const auto& before : blocks)
                        if (before.at < block.at && before.at + 4 + before.length == block.at)
                            b[before.at] = (char) ((u8) b[before.at] | 0x80);
            }
            else
            {
                auto copy = b.substr (block.at, span);
                // The copy has its last flag cleared and goes in before the original, so the
                // original keeps its flag at the chain's end.
                copy[0] = (char) ((u8) copy[0] & 0x7f);
                b.insert (block.at, copy);
            }
            return true;
        }
        case 5: // a number inside a block, at either byte order
        {
            if (block.length < 4)
                return false;
            // The start falls between body bytes 0 and length - 4, so a 4-byte write stays inside
            // the body. For example a length of 10 allows starts 0 to 6.
            const auto at = block.at + 4 + r.below (block.length - 3);
            setEdge (b, r, at, r.chance (70) ? 4 : 8, r.chance (50));
            return true;
        }
        case 6: // an ID3 tag in front, its size any
        {
            // Half the time a plain size below 200; otherwise a 28-bit edge value that may far
            // exceed the file.
            const auto size = r.chance (50) ? r.below (200) : edgeValue (r, 28, 0, b.size());
            // An ID3v2.3 header: "ID3", version 3.0 and a flags byte whose footer bit is set one
            // time in five, though no footer bytes are added.
            Bytes tag = "ID3" + Bytes ("\x03\x00", 2) + (char) (r.chance (20) ? 0x10 : 0);
            for (int shift : { 21, 14, 7, 0 })
                tag += (char) (((size >> shift) & 0x7f) | (r.chance (5) ? 0x80 : 0));
            // Zero padding is added only for sizes below 4096, so larger sizes claim more than the
            // tag holds.
            if (size < 4096)
                tag += Bytes ((size_t) size, '\0');
            b.insert (0, tag);
            return true;
        }
        default: // a frame's header, its checksums made right again
        {
            std::vector<size_t> frames;
            FrameHeader h;
            // Every offset from the audio's start is tried, and only positions whose header passes
            // its CRC-8 are kept, up to 4096.
            for (size_t at = audioStart; at + 6 <= b.size() && frames.size() < 4096; ++at)
                if ((u8) b[at] == 0xff && parseFrameHeader (b, at, h) > 0)
                    frames.push_back (at);
            if (frames.empty())
                return false;
            const auto which = r.below (frames.size());
            const auto at = frames[which];
            // h is parsed again because the scan left it holding the last header tried, not the
            // chosen one.
            const auto oldLength = parseFrameHeader (b, at, h);
            switch (r.below (9))
            {
                case 0: h.variable = ! h.variable; break;
                case 1: h.blockCode = (int) r.below (16); break;
                case 2: h.rateCode = (int) r.below (16); break;
                case 3: h.channelCode = r.chance (50) ? r.pick (std::vector<int> { 0, 1, 7, 8, 9, 10 }) : (int) r.below (16); break;
                case 4: h.sizeCode = (int) r.below (8); break;
                case 5: h.reserved = ! h.reserved; break;
                case 6: h.number = edgeValue (r, 36, h.number, 0); break;
                // Setting an extra value also forces a code that makes it be written: block size
                // code 6 or 7, or sample rate code 12 to 14.
                case 7: h.blockExtra = edgeValue (r, 16, h.blockExtra, 0); h.blockCode = 6 + (int) r.below (2); break;
                default: h.rateExtra = edgeValue (r, 16, h.rateExtra, 0); h.rateCode = 12 + (int) r.below (3); break;
            }
            const auto header = writeFrameHeader (h);
            // The new header may differ in length from the old one, through the coded number or
            // the extra bytes, and replaces it whole.
            b.replace (at, oldLength, header);
            if (r.chance (70))
            {
                // Most of the time the frame's trailing CRC-16 is recomputed. The frame ends where
                // the next found header starts, shifted by the change in header length, or at the
                // file's end for the last frame. For example frames at 100 and 600, with a header
                // grown from 8 to 10 bytes, end at 602; the CRC of bytes 100 to 599 goes to 600
                // and 601.
                const auto end = which + 1 < frames.size() ? frames[which + 1] + header.size() - oldLength : b.size();
                // Frames too short to hold the header and a checksum are skipped.
                if (end >= at + header.size() + 2 && end <= b.size())
                    putNumber (b, end - 2, flac_framing::crc16 (reinterpret_cast<const u8*> (b.data()) + at, end - 2 - at), 2, true);
            }
            return true;
        }
    }
}

//==============================================================================
// Ogg: pages (27 bytes of header, a table of segment lengths, the body) and the packets their
// segments make, the Vorbis header packets among them.
struct Page
{
    // Offset of the page's "OggS".
    size_t at;
    // The count of lacing values, read from byte 26.
    size_t segments;
    size_t body; // its length
    // The lacing table follows the 27-byte header, one byte per segment.
    size_t bodyAt() const { return at + 27 + segments; }
    size_t end() const { return bodyAt() + body; }
};

// Reads pages one after another from offset 0 for as long as each begins with "OggS", summing the
// lacing values for the body's length. It stops at a position without the pattern, at a table cut
// short, after a page whose body passes the file's end (that page is still listed), or at 8192
// pages.
std::vector<Page> pagesOf (const Bytes& b)
{
    std::vector<Page> pages;
    for (size_t at = 0; at + 27 <= b.size() && startsWith (b, at, "OggS") && pages.size() < 8192;)
    {
        const size_t segments = (u8) b[at + 26];
        if (at + 27 + segments > b.size())
            break;
        size_t body = 0;
        for (size_t i = 0; i < segments; ++i)
            body += (u8) b[at + 27 + i];
        pages.push_back ({ at, segments, body });
        if (pages.back().end() > b.size())
            break;
        at = pages.back().end();
    }
    return pages;
}

// The CRC field at 22 to 25 is zeroed first, since the checksum is taken over the whole page with
// it zero; the result is written little-endian. A page running past the file's end is skipped and
// ends the loop.
void fixChecksums (Bytes& b)
{
    for (const auto& page : pagesOf (b))
    {
        if (page.end() > b.size())
            break;
        putNumber (b, page.at + 22, 0, 4, false);
        putNumber (b, page.at + 22, hostile_audio::oggChecksum (reinterpret_cast<const u8*> (b.data()) + page.at, page.end() - page.at), 4, false);
    }
}

// The file positions of a packet's bytes, in order.
using Packet = std::vector<size_t>;

// Joins segments into packets by their lacing values. A value of 255 means the packet goes on,
// anything smaller ends it, and an open packet carries over into the next page. For example 255
// ending one page and 40 opening the next make one packet of 295 bytes. The header's continuation
// flag is never read, and positions past the file's end are left out.
std::vector<Packet> packetsOf (const Bytes& b, const std::vector<Page>& pages)
{
    std::vector<Packet> packets;
    bool open = false;
    for (const auto& page : pages)
    {
        auto at = page.bodyAt();
        for (size_t i = 0; i < page.segments && packets.size() < 65536; ++i)
        {
            const size_t length = (u8) b[page.at + 27 + i];
            if (! open)
                packets.emplace_back();
            open = true;
            for (size_t k = 0; k < length && at + k < b.size(); ++k)
                packets.back().push_back (at + k);
            at += length;
            if (length < 255)
                open = false;
        }
    }
    return packets;
}

// The first byte must equal the type, and the next six must spell "vorbis".
bool isVorbisHeader (const Bytes& b, const Packet& packet, char type)
{
    if (packet.size() < 7 || b[packet[0]] != type)
        return false;
    for (int i = 0; i < 6; ++i)
        if (b[packet[(size_t) i + 1]] != "vorbis"[i])
            return false;
    return true;
}

// A number of n bytes (little-endian) at a packet's offset, set at an edge.
void setPacketEdge (Bytes& b, Random& r, const Packet& packet, size_t offset, int n)
{
    if (offset + (size_t) n > packet.size())
        return;
    u64 current = 0;
    for (int i = 0; i < n; ++i)
        current |= (u64) (u8) b[packet[offset + (size_t) i]] << (8 * i);
    const auto v = edgeValue (r, 8 * n, current, b.size());
    for (int i = 0; i < n; ++i)
        b[packet[offset + (size_t) i]] = (char) (v >> (8 * i));
}

// Picks one edit to a page or a packet. Unless the edit was a cut or a damaged checksum, every
// page's CRC is recomputed 95% of the time, so the change gets past the checksum.
bool mutateOgg (Bytes& b, Random& r)
{
    const auto pages = pagesOf (b);
    if (pages.empty())
        return false;
    const auto packets = packetsOf (b, pages);
    const auto& page = r.pick (pages);

    // Picks one of possibly several header packets of a type, as a chain or a copied page makes
    // more. The pointers stay valid because packets is not changed afterwards.
    const auto headerPacket = [&] (char type) -> const Packet* {
        std::vector<const Packet*> found;
        for (const auto& p : packets)
            if (isVorbisHeader (b, p, type))
                found.push_back (&p);
        return found.empty() ? nullptr : found[r.below (found.size())];
    };

    bool keepChecksums = true;
    switch (r.below (10))
    {
        case 0: // a field of a page's header
            switch (r.below (5))
            {
                // Byte 4 is the stream structure version, byte 5 the header type flags, 6 to 13
                // the granule position, 14 to 17 the serial number and 18 to 21 the page sequence
                // number.
                case 0: b[page.at + 4] = (char) r.pick (std::vector<int> { 1, 0xff }); break;
                // Half the time one of the three low flag bits is flipped; otherwise the byte is
                // random.
                case 1: b[page.at + 5] = (char) (r.chance (50) ? ((u8) b[page.at + 5] ^ (1 << r.below (3))) : r.below (256)); break;
                case 2: setEdge (b, r, page.at + 6, 8, false); break;
                // Half the time the serial is copied from some page, which may belong to this
                // stream or to another.
                case 3: putNumber (b, page.at + 14, r.chance (50) ? getNumber (b, r.pick (pages).at + 14, 4, false) : edgeValue (r, 32, 0, 0), 4, false); break;
                default: setEdge (b, r, page.at + 18, 4, false); break;
            }
            break;
        case 1: // the segment table: a length, or their count
            if (page.segments > 0 && r.chance (70))
            {
                auto& lacing = b[page.at + 27 + r.below (page.segments)];
                // Values wrap to one byte, so 255 + 1 becomes 0. Changing a lacing value moves
                // where the body ends and where the next page is looked for.
                lacing = (char) r.pick (std::vector<int> { 0, 1, 254, 255, (u8) lacing + 1, (u8) lacing - 1 });
            }
            else
            {
                // For a count of 0, the value minus one is written as 255.
                b[page.at + 26] = (char) r.pick (std::vector<int> { 0, 1, 255, (int) page.segments + 1, (int) page.segments - 1 });
            }
            break;
        case 2:
        case 3:
        case 4: // bits or bytes of a packet: the setup header most often
        {
            const Packet* packet = nullptr;
            const auto which = r.below (100);
            // The setup header is chosen 45% of the time, the identification header 15% and the
            // comment header 10%. A random packet is used otherwise, or when the chosen header is
            // absent.
            if (which < 45)
                packet = headerPacket (5);
            else if (which < 60)
                packet = headerPacket (1);
            else if (which < 70)
                packet = headerPacket (3);
            if (packet == nullptr && ! packets.empty())
                packet = &r.pick (packets);
            if (packet == nullptr || packet->empty())
                return false;
            const auto offset = r.below (packet->size());
            const auto kind = r.below (10);
            // Six times in ten, bits are flipped: one bit 70% of the time, otherwise two to four,
            // each at the chosen offset or anywhere in the packet. Two in ten set a random byte,
            // and the rest set a 4- or 2-byte edge value.
            if (kind < 6)
                for (size_t flips = r.chance (70) ? 1 : 2 + r.below (3), i = 0; i < flips; ++i)
                {
                    auto& byte = b[(*packet)[r.chance (50) ? offset : r.below (packet->size())]];
                    byte = (char) ((u8) byte ^ (1 << r.below (8)));
                }
            else if (kind < 8)
                b[(*packet)[offset]] = (char) r.below (256);
            else
                setPacketEdge (b, r, *packet, offset, r.chance (50) ? 4 : 2);
            break;
        }
        case 5: // a field of a Vorbis header
        {
            // The identification, comment and setup headers are tried in turn; the first two are
            // passed over when absent or when their chance fails. When none is present, nothing
            // changes.
            if (const auto* id = headerPacket (1); id != nullptr && r.chance (40))
            {
                // Version, channels, rate, three bit rates, the block sizes, the framing flag.
                static const std::vector<std::pair<size_t, int>> fields { { 7, 4 }, { 11, 1 }, { 12, 4 }, { 16, 4 }, { 20, 4 }, { 24, 4 }, { 28, 1 }, { 29, 1 } };
                const auto& f = r.pick (fields);
                // The two block sizes share byte 28, one per nibble; 70% of the time both are set
                // to random nibbles.
                if (f.first == 28 && r.chance (70) && id->size() > 28)
                    b[(*id)[28]] = (char) ((r.below (16) << 4) | r.below (16));
                else
                    setPacketEdge (b, r, *id, f.first, f.second);
            }
            else if (const auto* comments = headerPacket (3); comments != nullptr && r.chance (50))
            {
                // The vendor's length, the count of comments, the first one's length.
                u64 vendor = 0;
                for (size_t i = 0; i < 4 && 7 + i < comments->size(); ++i)
                    vendor |= (u64) (u8) b[(*comments)[7 + i]] << (8 * i);
                // The vendor length at 7 places the comment count at 11 + length and the first
                // comment's length at 15 + length. For example a vendor length of 20 puts them at
                // 31 and 35.
                const auto offset = r.pick (std::vector<u64> { 7, 11 + vendor, 15 + vendor });
                if (offset < comments->size())
                    setPacketEdge (b, r, *comments, (size_t) offset, 4);
            }
            else if (const auto* setup = headerPacket (5))
            {
                // The count of codebooks, the first one's dimensions and entries.
                const auto f = r.pick (std::vector<std::pair<size_t, int>> { { 7, 1 }, { 11, 2 }, { 13, 3 }, { 16, 1 } });
                setPacketEdge (b, r, *setup, f.first, f.second);
            }
            break;
        }
        case 6: // a page twice, taken out, or moved
        {
            // The chosen page's bytes, clamped at the file's end.
            const auto copy = b.substr (page.at, std::min (b.size(), page.end()) - page.at);
            const auto choice = r.below (4);
            if (choice == 3)
            {
                // A page again among the sound's pages, after the one on which the third packet
                // (the setup header) ends: the first page (the identification header) most often,
                // no longer beginning the stream, and most often marked as continuing a packet.
                size_t ended = 0, headersPage = pages.size() - 1;
                // Counts packet ends (lacing values below 255) up to the third. headersPage is the
                // page where the third ends, or the last page when fewer than three end.
                for (size_t i = 0; i < pages.size() && ended < 3; ++i)
                    for (size_t k = 0; k < pages[i].segments && ended < 3; ++k)
                        if ((u8) b[pages[i].at + 27 + k] < 255 && ++ended == 3)
                            headersPage = i;
                const auto& again = r.chance (70) ? pages.front() : page;
                auto header = b.substr (again.at, std::min (b.size(), again.end()) - again.at);
                if (header.size() < 27 || ! fits (b, header.size()))
                    return false;
                // Byte 5 becomes 1 (continuation only) or 0, which clears any beginning-of-stream
                // flag the copy had.
                header[5] = (char) (r.chance (80) ? 1 : 0);
                // The copy goes after the headers' page or one of the two after it, bounded by the
                // pages present. For example with 5 pages and headersPage 1, it goes after page 1,
                // 2 or 3.
                const auto after = headersPage + r.below (std::min<size_t> (3, pages.size() - headersPage));
                b.insert (std::min (b.size(), pages[after].end()), header);
            }
            else if (choice == 0 && fits (b, copy.size()))
                b.insert (r.chance (50) ? page.at : std::min (b.size(), page.end()), copy);
            else if (choice == 1)
                b.erase (page.at, copy.size());
            else
            {
                b.erase (page.at, copy.size());
                // The pages are parsed again after the removal; the copy goes before a random
                // remaining page, or at the end when none is left.
                const auto rest = pagesOf (b);
                b.insert (rest.empty() ? b.size() : std::min (b.size(), r.pick (rest).at), copy);
            }
            break;
        }
        case 7: // a chain: the stream again after itself, under its own serial or another
        {
            // The whole stream may be appended, so fits must allow the file to double.
            if (! fits (b, b.size()))
                return false;
            // Either the whole file, or everything up to the end of the third page (the last page
            // if there are fewer).
            auto copy = b.substr (0, r.chance (50) ? b.size() : std::min (b.size(), pages[std::min<size_t> (pages.size() - 1, 2)].end()));
            // 60% of the time each copied page's serial is raised by one, so the appended part has
            // a serial of its own; otherwise it repeats the original serials.
            if (r.chance (60))
                for (const auto& p : pagesOf (copy))
                    putNumber (copy, p.at + 14, getNumber (copy, p.at + 14, 4, false) + 1, 4, false);
            b += copy;
            break;
        }
        case 8: // cut at a page's start or inside it
            // Half the time at the page's start, otherwise at any offset inside it up to its end.
            b.resize (r.chance (50) ? page.at : std::min (b.size(), page.at + r.below (page.end() - page.at + 1)));
            keepChecksums = false;
            break;
        default: // the page's checksum alone
            // One bit of the stored CRC is flipped, and the checksums are not recomputed, so the
            // mismatch stays.
            b[page.at + 22 + r.below (4)] ^= (char) (1 << r.below (8));
            keepChecksums = false;
            break;
    }

    if (keepChecksums && r.chance (95))
        fixChecksums (b);
    return true;
}
} // namespace

// Any kind other than the four handled here is not mutated and returns false.
bool mutateAudio (Kind kind, Bytes& b, Random& r)
{
    switch (kind)
    {
        case Kind::riff: return mutateRiff (b, r);
        case Kind::aiff: return mutateAiff (b, r);
        case Kind::flac: return mutateFlac (b, r);
        case Kind::ogg: return mutateOgg (b, r);
        default: return false;
    }
}
} // namespace vesk::fuzz::mutations
