#pragma once

#include <juce_core/juce_core.h>

namespace vesk::sample_check
{
// The check of a Vorbis stream's setup header (its third header packet: codebooks, floors,
// residues, mappings and modes), field by field as the Vorbis I format defines them, for what
// the decoder would refuse only once it decodes (a codebook whose codeword lengths don't make a
// whole code: the decoder then went on with the codebooks it had not built, and divided by their
// zero dimensions) or would build or decode with unchecked (a lattice codebook of no dimensions,
// whose side the decoder looked for forever; a codebook of no dimensions or no values where
// vectors are decoded, which it divided by). Answers what it finds, as a clause ("codebook 3's codeword
// lengths leave its code incomplete"), or an empty string.
juce::String checkVorbisSetup (const juce::uint8* packet, size_t size, int numChannels);

// Joins a Vorbis stream's header packets from its pages as the Ogg decoder does, and checks the
// setup header once it is whole. The pages that hold the headers must be as the decoder takes
// them: their checksums right, in sequence, each continuing a packet exactly when one is open.
class VorbisHeaderPages
{
public:
    // Takes the stream's next page while its headers last: the page's first 27 bytes and its
    // segment table, and where its body starts in the file. Answers why the headers can't be
    // decoded (a reason ending "it is damaged: " + ...; where names the stream, "its stream" or
    // "part 2 of its chain"), or an empty string.
    juce::String addPage (juce::InputStream& in, const juce::uint8* page, juce::int64 body, int numChannels, const juce::String& where);

private:
    juce::MemoryBlock setup;
    int packetsEnded = 0;
    bool packetOpen = false;
    bool started = false;
    juce::uint32 nextSequence = 0;
};
} // namespace vesk::sample_check
