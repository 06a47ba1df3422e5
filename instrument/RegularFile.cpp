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
        const auto bits = (juce::uint64) totalBytes * 8;
        const juce::uint8 one = 0x80, zero = 0;
        add (&one, 1);
        while (pending != 56)
            add (&zero, 1);

        juce::uint8 length[8];
        for (int i = 0; i < 8; ++i)
            length[i] = (juce::uint8) (bits >> (8 * i));
        add (length, 8);

        juce::String hex;
        for (auto word : state)
            for (int i = 0; i < 4; ++i)
                hex << juce::String::toHexString ((int) ((word >> (8 * i)) & 0xff)).paddedLeft ('0', 2);
        return hex;
    }

private:
    static juce::uint32 rotate (juce::uint32 x, int n) { return (x << n) | (x >> (32 - n)); }

    void transform (const juce::uint8* chunk)
    {
        static constexpr int shifts[64] = { 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                            5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                            4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                            6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21 };
        static const auto sines = []
        {
            std::array<juce::uint32, 64> k {};
            for (int i = 0; i < 64; ++i)
                k[(size_t) i] = (juce::uint32) (std::fabs (std::sin ((double) (i + 1))) * 4294967296.0);
            return k;
        }();

        juce::uint32 m[16];
        for (int i = 0; i < 16; ++i)
            m[i] = juce::ByteOrder::littleEndianInt (chunk + 4 * i);

        auto a = state[0], b = state[1], c = state[2], d = state[3];
        for (int i = 0; i < 64; ++i)
        {
            juce::uint32 f;
            int g;
            if (i < 16)      { f = (b & c) | (~b & d); g = i; }
            else if (i < 32) { f = (d & b) | (~d & c); g = (5 * i + 1) % 16; }
            else if (i < 48) { f = b ^ c ^ d;          g = (3 * i + 5) % 16; }
            else             { f = c ^ (b | ~d);       g = (7 * i) % 16; }

            const auto next = d;
            d = c;
            c = b;
            b = b + rotate (a + f + sines[(size_t) i] + m[g], shifts[i]);
            a = next;
        }

        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
    }

    std::array<juce::uint32, 4> state { 0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476 };
    std::array<juce::uint8, 64> block {};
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
