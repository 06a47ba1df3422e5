/*
 * Tells whether a path names a regular file, through POSIX stat, and hashes such a file with MD5.
 * md5OfRegularFile checks the path, then streams the file into an Md5, which gathers bytes into
 * 64-byte blocks and transforms each full one; finish pads, appends the bit length and prints the
 * state. A failed stat, open or read gives an empty string.
 */
#include "instrument/RegularFile.h"

#include <array>
#include <sys/stat.h>

namespace vesk
{
bool isRegularFile (const juce::File& file)
{
    if (file.getFullPathName().isEmpty())
        return false;

    struct stat info {};
    // stat follows symbolic links, so a link to a regular file counts; directories, pipes and
    // devices fail S_ISREG.
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

namespace
{
// The MD5 message digest (RFC 1321) over a stream of bytes. The program's JUCE build leaves
// out the cryptography module, and this is all of it that the program needs.
class Md5
{
public:
    void add (const juce::uint8* data, size_t size)
    {
        totalBytes += size;
        while (size > 0)
        {
            // Fills the block to 64 bytes; with 10 pending and 100 given, it copies 54,
            // transforms, then keeps the other 46.
            const auto n = std::min (size, (size_t) 64 - pending);
            std::memcpy (block.data() + pending, data, n);
            pending += n;
            data += n;
            size -= n;
            if (pending == 64)
            {
                transform (block.data());
                pending = 0;
            }
        }
    }

    juce::String finish()
    {
        // Read before padding, since the padding below goes through add and raises totalBytes.
        const auto bits = (juce::uint64) totalBytes * 8;
        const juce::uint8 one = 0x80, zero = 0;
        add (&one, 1);
        // Zeros until 56 are pending, leaving room for the 8-byte length; a 59-byte message
        // reaches 60 after the 0x80, so this runs through a whole extra block.
        while (pending != 56)
            add (&zero, 1);

        juce::uint8 length[8];
        // The bit count goes in low byte first.
        for (int i = 0; i < 8; ++i)
            length[i] = (juce::uint8) (bits >> (8 * i));
        add (length, 8);

        juce::String hex;
        // Each state word prints low byte first, two hex digits per byte (0x0a as "0a"), giving 32
        // characters.
        for (auto word : state)
            for (int i = 0; i < 4; ++i)
                hex << juce::String::toHexString ((int) ((word >> (8 * i)) & 0xff)).paddedLeft ('0', 2);
        return hex;
    }

private:
    // n is always between 4 and 23 here, so neither shift is by the full 32 bits.
    static juce::uint32 rotate (juce::uint32 x, int n) { return (x << n) | (x >> (32 - n)); }

    // One 64-byte block; four rounds of sixteen steps, each round with its own mixing function.
    void transform (const juce::uint8* chunk)
    {
        static constexpr juce::uint32 sines[64] = {
        0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee,
        0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
        0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be,
        0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
        0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa,
        0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
        0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed,
        0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
        0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c,
        0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
        0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05,
        0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
        0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039,
        0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
        0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1,
        0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
        };
        static constexpr int shifts[4][4] = { { 7, 12, 17, 22 }, { 5, 9, 14, 20 }, { 4, 11, 16, 23 }, { 6, 10, 15, 21 } };

        juce::uint32 m[16];
        for (int i = 0; i < 16; ++i)
            m[i] = juce::ByteOrder::littleEndianInt (chunk + 4 * i);

        auto a = state[0], b = state[1], c = state[2], d = state[3];
        // Mixes a with f, table entry i and message word g, rotates and adds b, then moves the
        // registers on: old d to a, old c to d, old b to c.
        const auto step = [&] (juce::uint32 f, int i, int g, int shift)
        {
            const auto next = d;
            d = c;
            c = b;
            b = b + rotate (a + f + sines[i] + m[g], shift);
            a = next;
        };

        for (int i = 0; i < 16; ++i)  step ((b & c) | (~b & d), i, i, shifts[0][i & 3]);
        // For i = 16 the second round starts at word (5 * 16 + 1) & 15 = 1.
        for (int i = 16; i < 32; ++i) step ((d & b) | (~d & c), i, (5 * i + 1) & 15, shifts[1][i & 3]);
        for (int i = 32; i < 48; ++i) step (b ^ c ^ d, i, (3 * i + 5) & 15, shifts[2][i & 3]);
        for (int i = 48; i < 64; ++i) step (c ^ (b | ~d), i, (7 * i) & 15, shifts[3][i & 3]);

        // The block's result is added to the running state, not put in its place.
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
    }

    std::array<juce::uint32, 4> state { 0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476 };
    std::array<juce::uint8, 64> block {};
    // Bytes in block not yet transformed; below 64 between calls.
    size_t pending = 0;
    size_t totalBytes = 0;
};
} // namespace

juce::String md5OfRegularFile (const juce::File& file)
{
    if (! isRegularFile (file))
        return {};

    juce::FileInputStream stream (file);
    if (! stream.openedOk())
        return {};

    Md5 md5;
    // A negative read (an error) discards the digest; a zero-length read ends the file.
    juce::HeapBlock<juce::uint8> buffer (65536);
    for (;;)
    {
        const auto n = stream.read (buffer.get(), 65536);
        if (n < 0)
            return {};
        if (n == 0)
            break;
        md5.add (buffer.get(), (size_t) n);
    }

    return md5.finish();
}
} // namespace vesk
