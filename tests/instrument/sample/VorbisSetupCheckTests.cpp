#include "instrument/AudioFixtures.h"
#include "instrument/sample/SampleFileReader.h"
#include "support/HostileAudio.h"

#include <gtest/gtest.h>

namespace vesk
{
using namespace vesk::testing;
using namespace hostile_audio;

namespace
{
// A mono tone at 22.05 kHz, 8,000 frames, as JUCE's writer encodes it at its lowest quality: its
// setup header lies on its second page, after the tags. Committed, so that the bits below stay
// where they are whatever the encoder's version.
juce::MemoryBlock fixture()
{
    juce::MemoryBlock ogg;
    juce::File (QUELIX_SOURCE_DIR).getChildFile ("tests/instrument/sample/fixtures/tone-mono-22k.ogg").loadFileAsData (ogg);
    return ogg;
}

size_t setupHeaderStart (const juce::MemoryBlock& ogg)
{
    const auto* bytes = static_cast<const char*> (ogg.getData());
    for (size_t i = 0; i + 7 <= ogg.getSize(); ++i)
        if (std::memcmp (bytes + i, "\x05vorbis", 7) == 0)
            return i;
    ADD_FAILURE() << "no setup header";
    return 0;
}

// The fixture with one bit of its setup header changed (counted from the first bit of the packet
// type, each byte from its lowest bit up, as Vorbis packs them) and its pages' checksums made
// right again.
juce::MemoryBlock withSetupBitChanged (int bit)
{
    auto ogg = fixture();
    static_cast<juce::uint8*> (ogg.getData())[setupHeaderStart (ogg) + (size_t) bit / 8] ^= (juce::uint8) (1 << (bit % 8));
    editOggPages (ogg, [] (OggPage&) {});
    return ogg;
}

// The fixture with its second page edited, its checksum made right again or not.
juce::MemoryBlock withSecondPage (const std::function<void (juce::uint8*)>& edit, bool checksumMadeRight = true)
{
    auto ogg = fixture();
    int page = 0;
    editOggPages (ogg, [&] (OggPage& p) { if (page++ == 1) edit (p.header); });
    if (! checksumMadeRight)
        static_cast<juce::uint8*> (ogg.getData())[58 + 22] ^= 1; // the first page is 58 bytes
    return ogg;
}

// The fixture with its first page (the identification header) again after the page given, its
// flags set as given (1: continuing a packet), its checksum right.
juce::MemoryBlock withFirstPageAgainAfter (int pageIndex, juce::uint8 flags)
{
    auto ogg = fixture();
    std::vector<size_t> ends;
    editOggPages (ogg, [&] (OggPage& p) { ends.push_back ((ends.empty() ? 0 : ends.back()) + p.size); });
    juce::MemoryBlock first (ogg.getData(), ends.front());
    static_cast<juce::uint8*> (first.getData())[5] = flags;
    ogg.insert (first.getData(), first.getSize(), ends[(size_t) pageIndex]);
    editOggPages (ogg, [] (OggPage&) {});
    return ogg;
}

// Packs bits as Vorbis does: each byte from its lowest bit up.
struct BitWriter
{
    std::string bytes;
    int bitsUsed = 8;

    BitWriter& put (juce::uint32 value, int bits)
    {
        for (int i = 0; i < bits; ++i)
        {
            if (bitsUsed == 8)
            {
                bytes += '\0';
                bitsUsed = 0;
            }
            bytes.back() = (char) (bytes.back() | (((value >> i) & 1) << bitsUsed++));
        }
        return *this;
    }
};

// A codebook of two entries of one bit each, of the dimensions given, with values of one bit
// from 0 by 1 as a lookup of the type given (1, a lattice; 2, a value for each dimension of each
// entry) or none (0).
void putCodebook (BitWriter& w, int dimensions, int lookup)
{
    w.put (0x564342, 24).put ((juce::uint32) dimensions, 16).put (2, 24);
    w.put (0, 1).put (0, 1).put (0, 5).put (0, 5); // unordered, not sparse, two lengths of 1
    w.put ((juce::uint32) lookup, 4);
    if (lookup != 0)
    {
        w.put (0, 32).put (1u | (788u << 21), 32).put (0, 4).put (0, 1);
        for (int i = 0; i < (dimensions == 0 ? 0 : lookup == 1 ? (dimensions == 1 ? 2 : 1) : 2 * dimensions); ++i)
            w.put ((juce::uint32) i & 1, 1);
    }
}

// A mono Ogg Vorbis stream at 22.05 kHz of blocks of 256 samples, made bit by bit: a setup header
// of a classbook and a codebook of values (of the dimensions and lookup given), one floor of its two ends,
// one residue of type 0 over the block's first 128 values (classified with the codebook given,
// the first), one mapping and one mode; then 16 packets of sound that use them.
juce::MemoryBlock madeOggVorbis (int valueDimensions, int valueLookup, juce::uint32 classbook = 0)
{
    const std::string id = std::string ("\x01vorbis", 7) + le32 (0) + '\x01' + le32 (22050) + le32 (0) + le32 (0) + le32 (0) + '\x88' + '\x01';
    const std::string tags = std::string ("\x03vorbis", 7) + le32 (0) + le32 (0) + '\x01';

    BitWriter w;
    w.put (2 - 1, 8);
    putCodebook (w, 1, 0);
    putCodebook (w, valueDimensions, valueLookup);
    w.put (0, 6).put (0, 16);                                   // one time-domain transform
    w.put (0, 6).put (1, 16).put (0, 5).put (0, 2).put (4, 4);  // one floor: no partitions, x of 0 and 16
    w.put (0, 6).put (0, 16).put (0, 24).put (128, 24).put (32 - 1, 24).put (0, 6).put (classbook, 8).put (1, 3).put (0, 1).put (1, 8);
    w.put (0, 6).put (0, 16).put (0, 1).put (0, 1).put (0, 2).put (0, 8).put (0, 8).put (0, 8); // one mapping
    w.put (0, 6).put (0, 1).put (0, 16).put (0, 16).put (0, 8);                                  // one mode
    w.put (1, 1);
    const auto setup = std::string ("\x05vorbis", 7) + w.bytes;

    // Each packet of sound: the floor in use, its two ends at 100, then the residue's
    // classifications and values, all zero bits.
    BitWriter sound;
    sound.put (0, 1).put (1, 1).put (100, 8).put (100, 8).put (0, 32);

    const auto page = [] (int flags, juce::uint32 sequence, juce::int64 granule, const std::vector<std::string>& packets)
    {
        std::string lacing, body;
        for (const auto& packet : packets)
        {
            auto left = packet.size();
            for (; left >= 255; left -= 255)
                lacing += '\xff';
            lacing += (char) left;
            body += packet;
        }
        auto bytes = std::string ("OggS\0", 5) + (char) flags + le32 ((juce::uint32) granule) + le32 ((juce::uint32) (granule >> 32)) + le32 (7)
                   + le32 (sequence) + le32 (0) + (char) lacing.size() + lacing + body;
        bytes.replace (22, 4, le32 (oggChecksum (reinterpret_cast<const juce::uint8*> (bytes.data()), bytes.size())));
        return bytes;
    };

    const auto bytes = page (2, 0, 0, { id }) + page (0, 1, 0, { tags, setup })
                     + page (4, 2, 15 * 128, std::vector<std::string> (16, sound.bytes));
    return { bytes.data(), bytes.size() };
}

struct DamagedHeader
{
    const char* name;
    std::function<juce::MemoryBlock()> bytes;
    const char* reason;
    bool decoderOpensIt; // JUCE's decoder opens it: the decoder's own checks of the headers pass it
};

juce::String setupReason (const char* why) { return juce::String ("it is damaged: the Vorbis setup header of its stream cannot be decoded: ") + why; }
} // namespace

// Setup headers the decoder opened and then could not read: codebooks whose codes it can't build
// (the first read ended the process with a division by zero, or read silence), a lattice codebook
// of no dimensions (the first read never returned) and a residue's values of no dimensions (a
// division by zero). Each is refused, saying why; so are header pages the decoder would not join
// as the check reads them.
TEST (VorbisSetupCheck, DamagedHeadersAreRefusedSayingWhy)
{
    registerFrameFormats();
    TempFolder temp;

    const DamagedHeader cases[] = {
        { "a codeword length of codebook 6 changed, leaving a gap", [] { return withSetupBitChanged (2638); },
          "codebook 6's codeword lengths leave its code incomplete", true },
        { "a codeword length of codebook 6 changed, overfilling", [] { return withSetupBitChanged (2640); },
          "codebook 6's codeword lengths overfill its code", true },
        { "a codeword length of codebook 14 changed", [] { return withSetupBitChanged (5220); },
          "codebook 14's codeword lengths overfill its code", true },
        { "a codeword length of codebook 24 changed", [] { return withSetupBitChanged (9310); },
          "codebook 24's codeword lengths leave its code incomplete", true },
        { "codebook 6 damaged in the second part of a chain",
          [] {
              auto chain = fixture();
              setOggSerial (chain, 1);
              auto second = withSetupBitChanged (2638);
              setOggSerial (second, 2);
              chain.append (second.getData(), second.getSize());
              return chain;
          },
          "it is damaged: the Vorbis setup header of part 2 of its chain cannot be decoded: codebook 6's codeword lengths leave its code incomplete",
          true },
        { "a lattice codebook of no dimensions", [] { return madeOggVorbis (0, 1); }, "codebook 1 is a lattice of no dimensions", true },
        { "a residue decoding its values with a codebook of no dimensions", [] { return madeOggVorbis (0, 2); },
          "residue 0 decodes vectors with codebook 1, which holds none", true },
        { "a residue classifying with codebook 2, of codebooks 0 and 1", [] { return madeOggVorbis (1, 1, 2); },
          "residue 0 names codebook 2, of 2", false },
        { "the setup header's page with a wrong checksum", [] { return withSecondPage ([] (juce::uint8*) {}, false); },
          "it is damaged: a page of the Vorbis headers of its stream has a wrong checksum", false },
        { "the setup header's page out of sequence", [] { return withSecondPage ([] (juce::uint8* page) { page[18] = 5; }); },
          "it is damaged: the Vorbis headers of its stream lie on pages out of sequence", false },
        // (The decoder read no sound of the first, and sought in the second for ever after
        // reading forward.)
        { "the identification header's page again after the setup header's", [] { return withFirstPageAgainAfter (1, 0); },
          "it is damaged: a page of its stream holds a Vorbis header where only sound may follow its headers", true },
        { "the same, marked as continuing a packet", [] { return withFirstPageAgainAfter (1, 1); },
          "it is damaged: a page of its stream holds a Vorbis header where only sound may follow its headers", true },
        { "the setup header's page continuing no packet", [] { return withSecondPage ([] (juce::uint8* page) { page[5] |= 1; }); },
          "it is damaged: the Vorbis headers of its stream lie on pages that do not join", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = temp.file ("damaged.ogg");
        const auto bytes = c.bytes();
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

        const juce::String reason (c.reason);
        EXPECT_EQ (SampleFileReader::whyNotRead (file), reason.startsWith ("it is") ? reason : setupReason (c.reason));
        if (c.decoderOpensIt)
        {
            EXPECT_NE (std::unique_ptr<juce::AudioFormatReader> (basicFormats().createReaderFor (file)), nullptr);
        }
    }

    // The fixture, and the stream made without a fault, play.
    for (const auto& bytes : { fixture(), madeOggVorbis (1, 1), madeOggVorbis (1, 2) })
    {
        const auto file = temp.file ("sound.ogg");
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        EXPECT_EQ (SampleFileReader::whyNotRead (file), juce::String());
    }
}
} // namespace vesk
