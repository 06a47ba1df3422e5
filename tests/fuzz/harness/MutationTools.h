#pragma once

#include "tests/fuzz/harness/Mutations.h"

#include <cstring>

// What the mutations of every kind share: numbers read and written in the bytes, values at their
// edges, and the mutations of each family of formats.
namespace vesk::fuzz::mutations
{
using u8 = std::uint8_t;
using u64 = std::uint64_t;

//==============================================================================
// Numbers in the bytes.
inline u64 getNumber (const Bytes& b, size_t at, int n, bool bigEndian)
{
    u64 v = 0;
    for (int i = 0; i < n; ++i)
    {
        const auto byte = at + (size_t) i < b.size() ? (u64) (u8) b[at + (size_t) i] : 0;
        v |= byte << (8 * (bigEndian ? n - 1 - i : i));
    }
    return v;
}

inline void putNumber (Bytes& b, size_t at, u64 v, int n, bool bigEndian)
{
    for (int i = 0; i < n; ++i)
        if (at + (size_t) i < b.size())
            b[at + (size_t) i] = (char) (v >> (8 * (bigEndian ? n - 1 - i : i)));
}

inline Bytes number (u64 v, int n, bool bigEndian)
{
    Bytes b ((size_t) n, '\0');
    putNumber (b, 0, v, n, bigEndian);
    return b;
}

inline u64 maskOf (int bits) { return bits >= 64 ? ~(u64) 0 : (((u64) 1 << bits) - 1); }

// A value at an edge for a field of the bits given: the limits of every width (0, 1, 2^31 - 1,
// 2^32 - 1, 2^63 - 1, 2^64 - 1 and their neighbours), the field's own limits, values next to
// what it holds, and the sizes of the file.
inline u64 edgeValue (Random& r, int bits, u64 current, u64 fileSize)
{
    static const std::vector<u64> common {
        0, 1, 2, 3, 4, 7, 8, 15, 16, 17, 18, 24, 28, 31, 32, 33, 34, 36, 40, 63, 64, 65, 127, 128, 255, 256, 4096, 65535,
        0x7fff, 0x8000, 0xffff, 0x10000, 0xffffff, 0x1000000, 0x7fffffff, 0x80000000, 0xfffffffe, 0xffffffff, 0x100000000,
        0xfffffffffull, 0x7ffffffffffffffe, 0x7fffffffffffffff, 0x8000000000000000, 0xfffffffffffffffe, 0xffffffffffffffff,
    };
    const auto mask = maskOf (bits);
    const auto choice = r.below (100);
    u64 v;
    if (choice < 45)
        v = r.pick (common);
    else if (choice < 60)
        v = r.pick (std::vector<u64> { mask, mask - 1, mask >> 1, (mask >> 1) + 1, (mask >> 1) - 1 });
    else if (choice < 80)
        v = r.pick (std::vector<u64> { current + 1, current - 1, current + 2, current - 2, current * 2, current / 2, current + 0x80000000ull });
    else if (choice < 95)
        v = r.pick (std::vector<u64> { fileSize, fileSize - 1, fileSize + 1, fileSize * 2, fileSize - 8, fileSize + 8 });
    else
        v = r.next();
    return v & mask;
}

inline void setEdge (Bytes& b, Random& r, size_t at, int n, bool bigEndian)
{
    putNumber (b, at, edgeValue (r, 8 * n, getNumber (b, at, n, bigEndian), b.size()), n, bigEndian);
}

// A field of bits within bytes (big-endian bit order, as FLAC's).
inline u64 getBits (const Bytes& b, size_t at, int bitOffset, int width)
{
    u64 v = 0;
    for (int i = 0; i < width; ++i)
    {
        const auto bit = (size_t) (bitOffset + i);
        const auto byte = at + bit / 8;
        const auto set = byte < b.size() && ((u8) b[byte] & (0x80 >> (bit % 8))) != 0;
        v = (v << 1) | (set ? 1 : 0);
    }
    return v;
}

inline void putBits (Bytes& b, size_t at, int bitOffset, int width, u64 v)
{
    for (int i = 0; i < width; ++i)
    {
        const auto bit = (size_t) (bitOffset + i);
        const auto byte = at + bit / 8;
        if (byte >= b.size())
            return;
        const auto m = (u8) (0x80 >> (bit % 8));
        const bool set = ((v >> (width - 1 - i)) & 1) != 0;
        b[byte] = (char) (set ? ((u8) b[byte] | m) : ((u8) b[byte] & ~m));
    }
}

inline bool startsWith (const Bytes& b, size_t at, const char* text)
{
    const auto n = std::strlen (text);
    return at + n <= b.size() && b.compare (at, n, text) == 0;
}

inline Bytes randomBytes (Random& r, size_t n)
{
    Bytes bytes (n, '\0');
    for (auto& c : bytes)
        c = (char) r.next();
    return bytes;
}

inline bool fits (const Bytes& b, size_t added) { return b.size() + added <= maxInputBytes; }

// A RIFF WAV made an RF64 (or BW64, by the mark): its sizes in a ds64 chunk after "WAVE", the
// 32-bit ones (the form's and the data chunk's, whose header is at dataAt) all ones.
inline void makeRf64 (Bytes& b, size_t dataAt, const char* mark)
{
    const auto dataSize = getNumber (b, dataAt + 4, 4, false);
    putNumber (b, dataAt + 4, 0xffffffff, 4, false);
    const auto ds64 = Bytes ("ds64") + number (28, 4, false) + number (b.size() + 28, 8, false) + number (dataSize, 8, false)
                    + number (dataSize / 4, 8, false) + number (0, 4, false);
    b.insert (12, ds64);
    b.replace (0, 4, mark, 4);
    putNumber (b, 4, 0xffffffff, 4, false);
}

// One of the plain mutations of bytes; others are the inputs to splice from.
void mutateBytes (Bytes& b, Random& r, const std::vector<Bytes>& others);

// Text values at their edges: numbers at the limits of their types or none at all, paths to
// what is no sample, references, and bytes that are no UTF-8.
const std::vector<Bytes>& edgeTexts();

// Where a FLAC stream's "fLaC" mark is (at the start, or after an ID3 tag), or npos.
size_t flacStart (const Bytes& b);

// One mutation of the structure of bytes of the kind: of RIFF, AIFF, FLAC or Ogg (AudioMutations),
// of XML, JSON, JUCE's binary XML or settings (TextMutations). False when none could be made.
bool mutateAudio (Kind kind, Bytes& b, Random& r);
bool mutateText (Kind kind, Bytes& b, Random& r);
} // namespace vesk::fuzz::mutations
