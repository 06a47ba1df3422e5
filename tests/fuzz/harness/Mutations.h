#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Mutations that know the formats the readers take: the chunks of RIFF (WAV, RF64, BW64, the peak
// cache's INFO list) and AIFF, the metadata blocks and frame headers of FLAC, the pages of Ogg and
// the Vorbis header packets they carry (the pages' checksums made right again after a change), the
// structure of XML and JSON text, JUCE's binary XML block and the settings file's three forms; and
// the plain mutations of bytes (bit flips, edge values anywhere, cuts, copies, splices). Everything
// comes from one generator, so one number gives one input, whatever ran before it.
namespace vesk::fuzz
{
using Bytes = std::string;

// SplitMix64: a small generator whose whole state is one number.
class Random
{
public:
    explicit Random (std::uint64_t seed) : state (seed) {}

    std::uint64_t next()
    {
        auto z = (state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }

    // A number below n (0 when n is 0).
    std::size_t below (std::size_t n) { return n == 0 ? 0 : (std::size_t) (next() % n); }
    bool chance (int percent) { return (int) below (100) < percent; }

    // One of the values (from must not be empty), as a reference into from.
    template <typename T>
    const T& pick (const std::vector<T>& from) { return from[below (from.size())]; }

private:
    std::uint64_t state;
};

// The kind of bytes an input holds, as the mutations read it from its first bytes.
enum class Kind
{
    riff,
    aiff,
    flac,
    ogg,
    binaryXml,
    binarySettings,
    packedSettings,
    settingsXml,
    xml,
    json,
    other,
};

Kind kindOf (const Bytes& bytes);

// The most bytes an input grows to; a mutation that would pass it is not made.
constexpr std::size_t maxInputBytes = 4 << 20;

// Makes one to a few mutations of the bytes, each of their kind (as they are after the ones
// before) most of the time, else of plain bytes; others are the inputs to splice from.
void mutate (Bytes& bytes, Random& random, const std::vector<Bytes>& others);
} // namespace vesk::fuzz
