#pragma once

#include "frame/routing/AlignedBuffer.h"

namespace vesk
{
// The memory of one 2x half-band stage for one stereo stream: for each of the two allpass
// branches the last input and the last output of each of its five first-order sections.
struct HalfBandState
{
    HalfBandState() noexcept { clear(); }
    void clear() noexcept;

    DoublePair branchA[6]; // [0] last input, [1..5] last section outputs
    DoublePair branchB[6];
};

// Doubling step: two output frames per input frame (branch A's output, then branch B's).
// Writes min(input size, output size / 2) input frames' worth.
void halfBandUpsample (const AlignedBuffer& input, AlignedBuffer& output, HalfBandState& state) noexcept;

// Halving step: one output frame per two input frames, 0.5 × (A on the even frame + B's last
// output for the odd frame before it). Writes min(output size, input size / 2) frames.
void halfBandDownsample (const AlignedBuffer& input, AlignedBuffer& output, HalfBandState& state) noexcept;

// The zeroth-order modified Bessel function of the first kind, summed as a power series until a
// term is no larger than 1e-6 of the sum (the last term included).
double kaiserBesselI0 (double x) noexcept;

// Multiplies count values in place by a Kaiser window of shape beta.
void applyKaiserWindow (double* values, int count, double beta) noexcept;

// Writes the symmetric sequence half[h-1] .. half[1], half[0], half[1] .. half[h-1]
// (2h - 1 values) to result.
void mirrorKernel (const double* half, int h, double* result) noexcept;

// Fills count values (count odd) with a Kaiser-windowed sinc low-pass: centre value
// cutOff / rate, passing everything below cutOff / 2 at unity gain.
void designLowpassKernel (double* values, int count, double cutOff, double rate, double beta);

// A linear-phase FIR low-pass used as a polyphase interpolator (up by its factor) and as a
// decimating filter (down by its factor). Each stream keeps its history across blocks.
class PolyphaseFir
{
public:
    // Loads a kernel of length taps for the given factor and restarts both histories from silence.
    void setFirKernel (int length, int factor, const double* kernel, double gain);

    // Makes room so that blocks of up to maxBaseFrames base-rate frames need no allocation.
    void reserve (int maxBaseFrames);

    // Makes output hold input size × factor frames and fills them.
    void interpolate (const AlignedBuffer& input, AlignedBuffer& output);

    // Fills the output's frames (its size set by the caller) from input; input must hold at least
    // (output size - 1) × factor + 1 frames. Frames it cannot fill are cleared.
    void decimate (const AlignedBuffer& input, AlignedBuffer& output);

    bool isLoaded() const noexcept { return factor > 0; }
    int getFactor() const noexcept { return factor; }
    int getKernelLength() const noexcept { return kernelLength; }
    int getTapsPerPhase() const noexcept { return tapsPerPhase; }

private:
    // The input frames one direction keeps: the last `kept` frames of earlier blocks, then the
    // current block's.
    struct History
    {
        void restart (int framesToKeep);
        void append (const AlignedBuffer& input);

        AlignedBuffer frames;
        int kept = 0;
        int previousFrames = 0;
    };

    History interpolatorHistory;
    History decimatorHistory;
    AlignedBuffer coefficients; // the kernel times the gain, in both lanes
    int factor = 0;
    int kernelLength = 0;
    int tapsPerPhase = 0;
};
} // namespace vesk
