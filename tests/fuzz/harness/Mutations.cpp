/*
 * Mutates fuzz inputs. mutate runs one to five rounds. Each round classifies the bytes by their
 * magic or leading character with kindOf and, three times in four, tries a structural mutation of
 * that kind, first the audio ones and then the text ones. When neither applies, or on the
 * remaining quarter, it falls back to mutateBytes, one of ten plain edits at a position that
 * favours the header bytes. Both mutate and mutateBytes cut their result to maxInputBytes, so no
 * input grows past it however many rounds pile up.
 */
#include "tests/fuzz/harness/MutationTools.h"

#include "tests/fuzz/FuzzReaders.h"

#include <algorithm>

namespace vesk::fuzz
{
namespace mutations
{
//==============================================================================
// Plain bytes.
namespace
{
// Needs a non-empty input, since below (b.size()) is the fallback; mutateBytes checks this before
// calling.
size_t somePosition (const Bytes& b, Random& r)
{
    // A third of the time among the first bytes, where headers are.
    if (r.chance (33))
        return r.below (std::min<size_t> (b.size(), 64));
    return r.below (b.size());
}
} // namespace

void mutateBytes (Bytes& b, Random& r, const std::vector<Bytes>& others)
{
    // An empty input cannot be edited in place, so it becomes 1 to 16 random bytes instead.
    if (b.empty())
    {
        b = randomBytes (r, 1 + r.below (16));
        return;
    }

    const auto at = somePosition (b, r);
    switch (r.below (10))
    {
        case 0:
            // Flips a single bit of the byte at the position.
            b[at] = (char) ((u8) b[at] ^ (1 << r.below (8)));
            break;
        case 1:
            b[at] = (char) r.pick (std::vector<int> { 0, 0xff, 0x7f, 0x80, 1, (int) r.below (256) });
            break;
        case 2:
        {
            const int n = r.pick (std::vector<int> { 2, 4, 8 });
            setEdge (b, r, at, n, r.chance (50));
            break;
        }
        case 3:
            // Erases 1 to 64 bytes from the position, never past the end; at the last byte only
            // that one byte goes.
            b.erase (at, 1 + r.below (std::min<size_t> (64, b.size() - at)));
            break;
        case 4:
        {
            // Copies a chunk of up to 256 bytes from the position to any insertion point,
            // including the end, but only when the result stays within maxInputBytes.
            const auto n = 1 + r.below (std::min<size_t> (256, b.size() - at));
            if (fits (b, n))
                b.insert (r.below (b.size() + 1), b.substr (at, n));
            break;
        }
        case 5:
            b.insert (at, randomBytes (r, 1 + r.below (32)));
            break;
        case 6:
            // Half the time cuts to a random shorter length, otherwise drops 1 to 256 bytes from
            // the end; for 10 bytes the second branch gives 10 - 1 - below (10), a length from 0
            // to 9.
            b.resize (r.chance (50) ? r.below (b.size()) : b.size() - 1 - r.below (std::min<size_t> (b.size(), 256)));
            break;
        case 7:
        {
            const auto& other = r.pick (others);
            if (! other.empty())
                b = b.substr (0, at) + other.substr (r.below (other.size()));
            break;
        }
        case 8:
        {
            // Repeats a chunk of up to 16 bytes 1 to 64 times in place, e.g. 4 bytes 10 times
            // inserts 40 bytes, skipped when that would exceed maxInputBytes.
            const auto n = 1 + r.below (std::min<size_t> (16, b.size() - at));
            const auto times = 1 + r.below (64);
            if (fits (b, n * times))
            {
                Bytes run;
                for (size_t i = 0; i < times; ++i)
                    run += b.substr (at, n);
                b.insert (at, run);
            }
            break;
        }
        default:
        {
            // Swaps two ranges of equal length; skipped when either would run past the end, and
            // the ranges may overlap.
            const auto n = 1 + r.below (std::min<size_t> (64, b.size() / 2 + 1));
            const auto other = r.below (b.size());
            if (at + n <= b.size() && other + n <= b.size())
                for (size_t i = 0; i < n; ++i)
                    std::swap (b[at + i], b[other + i]);
            break;
        }
    }
    // Insertions of random bytes do not check fits, so the size limit is enforced here for every
    // case.
    if (b.size() > maxInputBytes)
        b.resize (maxInputBytes);
}

//==============================================================================
// Text values at their edges: numbers at the limits of their types or none at all, paths to
// what is no sample, references, and bytes that are no UTF-8.
const std::vector<Bytes>& edgeTexts()
{
    // Built once on first call and returned by reference, so callers can keep pointers into it for
    // the life of the process.
    static const std::vector<Bytes> texts {
        "", "0", "-0", "1", "-1", "0.5", "1e308", "-1e308", "1e309", "1e-320", "nan", "NaN", "inf", "-inf", "Infinity",
        "2147483647", "2147483648", "-2147483648", "-2147483649", "4294967295", "4294967296", "9223372036854775807",
        "9223372036854775808", "-9223372036854775809", "18446744073709551615", "0x7fffffff", "1,5", " 7 ", "true", "abc",
        "&amp;", "&lt;", "&#0;", "&#x0;", "&#xD800;", "&#x110000;", "&#1114111;", "&unknown;", "&", "<", "\"", "'", "/", "//",
        "/dev/zero", "/dev/stdin", "/proc/self/mem", ".", "..", "~/x.wav", "relative.wav", samplePathToken,
        Bytes (samplePathToken) + "/x", Bytes (samplePathToken).substr (0, 8), "file:///x.wav", "\t", "\r\n",
        "\xc3\x28", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xef\xbb\xbf", "\xc0\x80", Bytes ("a\0b", 3),
        Bytes (300, 'a'), Bytes (5000, '9'), "1" + Bytes (400, '0'), "00000000000000000000000000000000",
        "ffffffffffffffffffffffffffffffff", "0 0 0 0", "-1 -1 -1 -1", "1e9 1e9 1e9 1e9", "nan nan nan nan", "$product$", "$",
    };
    return texts;
}
} // namespace mutations

using namespace mutations;

Kind kindOf (const Bytes& b)
{
    // Magic numbers are checked before any text check, so a binary file that happens to hold text
    // is still classed by its header.
    if (startsWith (b, 0, "RIFF") || startsWith (b, 0, "RF64") || startsWith (b, 0, "BW64") || startsWith (b, 0, "RIFX"))
        return Kind::riff;
    if (startsWith (b, 0, "FORM"))
        return Kind::aiff;
    if (flacStart (b) != std::string::npos)
        return Kind::flac;
    if (startsWith (b, 0, "OggS"))
        return Kind::ogg;
    if (startsWith (b, 0, "VC2!"))
        return Kind::binaryXml;
    if (startsWith (b, 0, "PROP"))
        return Kind::binarySettings;
    if (startsWith (b, 0, "CPRP"))
        return Kind::packedSettings;

    // Skips a UTF-8 byte-order mark and leading whitespace; the explicit nul check is needed
    // because strchr also matches the string's terminating nul.
    size_t at = startsWith (b, 0, "\xef\xbb\xbf") ? 3 : 0;
    while (at < b.size() && std::strchr (" \t\r\n", b[at]) != nullptr && b[at] != 0)
        ++at;
    if (at < b.size() && (b[at] == '{' || b[at] == '['))
        return Kind::json;
    if (at < b.size() && b[at] == '<')
        return b.find ("<PROPERTIES", at) != std::string::npos ? Kind::settingsXml : Kind::xml;
    return Kind::other;
}

void mutate (Bytes& bytes, Random& random, const std::vector<Bytes>& others)
{
    const auto roll = random.below (100);
    // One round half the time, two a quarter of the time, and three to five otherwise.
    const int count = roll < 50 ? 1 : roll < 75 ? 2 : 3 + (int) random.below (3);
    for (int i = 0; i < count; ++i)
    {
        const auto kind = kindOf (bytes);
        // The text mutations are tried only when the audio ones make none, and a failed chance
        // (75) skips both and goes straight to a plain edit.
        const bool ofKind = random.chance (75) && (mutateAudio (kind, bytes, random) || mutateText (kind, bytes, random));
        if (! ofKind)
            mutateBytes (bytes, random, others);
        // Capped after every round so that a later round's kindOf and edits never see an oversized
        // input.
        if (bytes.size() > maxInputBytes)
            bytes.resize (maxInputBytes);
    }
}
} // namespace vesk::fuzz
