#pragma once

#include "frame/routing/DoublePair.h"

#include <atomic>
#include <mutex>

namespace vesk
{
// The seven band shapes of a biquad band, in the order of the band-type parameter's options.
enum BiquadBandType
{
    biquadPeak = 0,
    biquadLowShelf,
    biquadHighShelf,
    biquadBandPass,
    biquadLowPass,
    biquadHighPass,
    biquadNotch,
    numBiquadBandTypes
};

// The normalised coefficients of one biquad, every one divided by a0, in the order the filter
// loops read them: y[n] = b0·x[n] + b1·x[n−1] + b2·x[n−2] − a1·y[n−1] − a2·y[n−2].
struct BiquadCoefficients
{
    double inverseA0 = 1.0;
    double a1 = 0.0, a2 = 0.0, b0 = 1.0, b1 = 0.0, b2 = 0.0;
};

// One set of coefficients shared between the thread that recalculates them and the audio thread
// that filters with them. A reader always gets one whole set, never a mix of an old and a new
// one: a writer marks the set as being written (an odd sequence number) while it stores it, and
// a reader copies again when the number was odd or changed during its copy. Readers never wait
// for a lock; writers are serialised among themselves.
class PublishedBiquadCoefficients
{
public:
    PublishedBiquadCoefficients() noexcept { store (BiquadCoefficients()); }

    void publish (const BiquadCoefficients& fresh) noexcept;
    BiquadCoefficients read() const noexcept;

private:
    void store (const BiquadCoefficients& fresh) noexcept;

    std::atomic<unsigned int> sequence { 0 };
    std::atomic<double> values[6];
    std::mutex writerLock;
};

// Computes the coefficients of one band shape for angular frequency w0 (radians per sample),
// amplitude A = 10^(dB / 40) (peak and shelves only) and width q: the quality factor for every
// shape but the shelves, which take the shelf term β = √A / Q in its place. Returns false, leaving
// result untouched, for a type outside the seven shapes.
bool computeBiquadCoefficients (int type, double w0, double A, double q, BiquadCoefficients& result) noexcept;

// Filters frames of two channels in place in Direct Form I. state holds four pairs
// (x[n−1], x[n−2], y[n−1], y[n−2]), read once and written back once; both lanes of each pair are
// filtered alike with the same coefficients.
void processBiquadStereo (DoublePair* frames, int numFrames, const BiquadCoefficients& coefficients,
                          DoublePair* state) noexcept;
} // namespace vesk
