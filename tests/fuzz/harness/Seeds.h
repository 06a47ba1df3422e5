#pragma once

#include "tests/fuzz/FuzzReaders.h"
#include "tests/fuzz/harness/Mutations.h"

namespace vesk::fuzz
{
// The seed inputs of a reader, made anew at each start from fixed recipes, so that they are the
// same bytes every time wherever the harness runs: small sample files of every layout and
// format read (WAV of every sample size and the extensible form, RF64 and BW64, AIFF and AIFF-C,
// FLAC with metadata blocks, Ogg Vorbis of two qualities, of six channels and a chain), peak
// caches made for the fixture's audio file, the plug-in's own state and presets (naming the
// sample by samplePathToken, their random ids replaced by fixed ones) and the state carrying
// each sample seed (attachedSampleToken), the language file shipped, and settings in JUCE's
// three forms holding such a state.
std::vector<Bytes> makeSeeds (Reader reader, ReaderFixture& fixture);
} // namespace vesk::fuzz
