/*
 * Implements two filters over stereo DoublePair frames. The half-band filter is two chains of five
 * allpass sections; each 2x step loads and stores its memories in a caller's HalfBandState, so a
 * stream continues across blocks. PolyphaseFir takes a Kaiser-windowed sinc kernel in
 * setFirKernel, which must run before reserve, interpolate and decimate. It keeps, for each
 * direction, the tail of earlier blocks ahead of the current one.
 */
#include "dsp/OverSamplingKernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace vesk
{
namespace
{
// Allpass coefficients of the two branches of the half-band filter 0.5 × (A(z²) + z⁻¹ B(z²)).
constexpr double pi = 3.14159265358979323846;

constexpr double branchACoefficients[5] = { 0.0514576, 0.359787, 0.672548, 0.859088, 0.954021 };
constexpr double branchBCoefficients[5] = { 0.186219, 0.529951, 0.781026, 0.914182, 0.985475 };

struct BranchCoefficients
{
    DoublePair c[5];

    explicit BranchCoefficients (const double (&values)[5]) noexcept
    {
        for (int i = 0; i < 5; ++i)
            c[i] = DoublePair::both (values[i]);
    }
};

// One step of a chain of five first-order allpass sections (c + z⁻¹) / (1 + c z⁻¹); the
// input memory of each section is the output memory of the one before it.
struct Branch
{
    DoublePair s0, s1, s2, s3, s4, s5;

    // The loops work on these copies, so without storeTo at the end the next block would start
    // again from the old memory.
    explicit Branch (const DoublePair* memory) noexcept
        : s0 (memory[0]), s1 (memory[1]), s2 (memory[2]), s3 (memory[3]), s4 (memory[4]), s5 (memory[5]) {}

    void storeTo (DoublePair* memory) const noexcept
    {
        memory[0] = s0; memory[1] = s1; memory[2] = s2; memory[3] = s3; memory[4] = s4; memory[5] = s5;
    }

    DoublePair step (DoublePair x, const BranchCoefficients& k) noexcept
    {
        // Each line is y = c·(x − previous y) + previous x, which is the difference equation of (c
        // + z⁻¹)/(1 + c z⁻¹).
        const auto y1 = k.c[0] * (x - s1) + s0;
        const auto y2 = k.c[1] * (y1 - s2) + s1;
        const auto y3 = k.c[2] * (y2 - s3) + s2;
        const auto y4 = k.c[3] * (y3 - s4) + s3;
        const auto y5 = k.c[4] * (y4 - s5) + s4;
        s0 = x; s1 = y1; s2 = y2; s3 = y3; s4 = y4; s5 = y5;
        return y5;
    }
};
} // namespace

void HalfBandState::clear() noexcept
{
    std::fill (std::begin (branchA), std::end (branchA), DoublePair::zero());
    std::fill (std::begin (branchB), std::end (branchB), DoublePair::zero());
}

void halfBandUpsample (const AlignedBuffer& input, AlignedBuffer& output, HalfBandState& state) noexcept
{
    const BranchCoefficients ka (branchACoefficients), kb (branchBCoefficients);
    Branch a (state.branchA), b (state.branchB);

    const int frames = std::min (input.size(), output.size() / 2);
    const DoublePair* in = input.data();
    DoublePair* out = output.data();

    for (int i = 0; i < frames; ++i)
    {
        const auto x = in[i];
        // The filter's 0.5 and the gain of 2 that inserting zeros needs cancel each other, so the
        // branch outputs go out unscaled.
        out[2 * i] = a.step (x, ka);
        out[2 * i + 1] = b.step (x, kb);
    }

    a.storeTo (state.branchA);
    b.storeTo (state.branchB);
}

void halfBandDownsample (const AlignedBuffer& input, AlignedBuffer& output, HalfBandState& state) noexcept
{
    const BranchCoefficients ka (branchACoefficients), kb (branchBCoefficients);
    Branch a (state.branchA), b (state.branchB);
    const auto half = DoublePair::both (0.5);

    const int frames = std::min (output.size(), input.size() / 2);
    const DoublePair* in = input.data();
    DoublePair* out = output.data();

    for (int j = 0; j < frames; ++j)
    {
        const auto fromA = a.step (in[2 * j], ka);
        out[j] = half * (fromA + b.s5); // b.s5: branch B's output for the odd frame before
        // Stepped after the output is written, so that its result serves the next even frame as
        // branch B's z⁻¹. The first frame of a block uses the last odd frame of the previous
        // block, kept in the state.
        b.step (in[2 * j + 1], kb);
    }

    a.storeTo (state.branchA);
    b.storeTo (state.branchB);
}

double kaiserBesselI0 (double x) noexcept
{
    const double x2 = x * x;
    // Term k is ((x/2)^k / k!)², built from the term before by x² / m² with m = 2, 4, 6 and so on.
    // For x = 0 one pass gives 1.
    double sum = 1.0, term = 1.0, m = 0.0;

    do
    {
        m += 2.0;
        term *= x2 / (m * m);
        sum += term;
    } while (term > 1.0e-6 * sum);

    return sum;
}

void applyKaiserWindow (double* values, int count, double beta) noexcept
{
    // For even counts the centre truncates: count 4 gives centre 1. The last value, t = 2, would
    // then take the root of 1 − 4, which the max below clamps to 0.
    const int centre = (count - 1) / 2;

    // A single value (or none) is the window's centre, weighted 1.
    if (centre <= 0)
        return;

    const double centreSquared = static_cast<double> (centre * centre);
    const double scale = 1.0 / kaiserBesselI0 (beta);

    for (int i = 0; i < count; ++i)
    {
        const double t = i - centre;
        const double a = beta * std::sqrt (std::max (0.0, 1.0 - t * t / centreSquared));
        values[i] *= kaiserBesselI0 (a) * scale;
    }
}

void mirrorKernel (const double* half, int h, double* result) noexcept
{
    for (int k = 0; k < h; ++k)
    {
        result[h - 1 - k] = half[k];
        result[h - 1 + k] = half[k];
    }
}

void designLowpassKernel (double* values, int count, double cutOff, double rate, double beta)
{
    if (count <= 0)
        return;

    std::vector<double> window (static_cast<size_t> (count), 1.0);
    applyKaiserWindow (window.data(), count, beta);

    const int h = (count + 1) / 2;
    // The band edge of the ideal low-pass is x/2 cycles per sample, that is cutOff / 2 in hertz.
    // With cutOff 43000 and rate 88200 it is 21500 Hz.
    const double x = cutOff / rate;
    std::vector<double> half (static_cast<size_t> (h));
    half[0] = x;

    for (int k = 1; k < h; ++k)
        half[static_cast<size_t> (k)] = std::sin (pi * k * x) / (pi * k);

    std::vector<double> sequence (static_cast<size_t> (2 * h - 1));
    mirrorKernel (half.data(), h, sequence.data());

    for (int i = 0; i < count; ++i)
        values[i] = sequence[static_cast<size_t> (i)] * window[static_cast<size_t> (i)];
}

void PolyphaseFir::setFirKernel (int length, int newFactor, const double* kernel, double gain)
{
    if (length <= 0 || newFactor <= 0)
    {
        factor = kernelLength = tapsPerPhase = 0;
        return;
    }

    factor = newFactor;
    kernelLength = length;
    // This division truncates. The renderer's length, firLengthPerFactor × factor + 1, gives
    // tapsPerPhase = firLengthPerFactor; for example, 33 and 4 give 8.
    tapsPerPhase = length / newFactor;

    coefficients.setSize (length);
    for (int i = 0; i < length; ++i)
        coefficients[i] = DoublePair::both (kernel[i] * gain);

    // The interpolator keeps tapsPerPhase earlier frames and the decimator one fewer than the
    // kernel length. Both start as zeros, which is silence.
    interpolatorHistory.restart (tapsPerPhase);
    decimatorHistory.restart (length - 1);
}

void PolyphaseFir::reserve (int maxBaseFrames)
{
    if (! isLoaded() || maxBaseFrames <= 0)
        return;

    interpolatorHistory.frames.reserve (interpolatorHistory.kept + maxBaseFrames);
    decimatorHistory.frames.reserve (decimatorHistory.kept + maxBaseFrames * factor);
}

void PolyphaseFir::History::restart (int framesToKeep)
{
    kept = framesToKeep;
    previousFrames = 0;
    frames.setSize (framesToKeep + 1);
    frames.clear();
}

void PolyphaseFir::History::append (const AlignedBuffer& input)
{
    // The last `kept` frames before this block start at the previous block's count.
    if (previousFrames > 0 && kept > 0)
        std::memmove (static_cast<void*> (frames.data()), frames.data() + previousFrames,
                      static_cast<size_t> (kept) * sizeof (DoublePair));

    frames.setSizeKeepingContents (kept + input.size());
    std::copy (input.begin(), input.end(), frames.begin() + kept);
    previousFrames = input.size();
}

void PolyphaseFir::interpolate (const AlignedBuffer& input, AlignedBuffer& output)
{
    const int n = input.size();
    output.setSize (n * factor);

    if (! isLoaded())
    {
        output.clear();
        return;
    }

    interpolatorHistory.append (input);

    const DoublePair* c = coefficients.data();
    const DoublePair* history = interpolatorHistory.frames.data();
    DoublePair* out = output.data();
    // The kernel passes DC at unity, so the taps of each phase sum to about 1 / factor.
    // Multiplying by factor restores the level that the inserted zeros removed.
    const auto gain = DoublePair::both (static_cast<double> (factor));
    const int T = tapsPerPhase;
    int k = 0;

    // Each output frame uses only the taps of its phase, so the inserted zeros cost nothing.
    for (int j = 0; j < n * factor; ++j)
    {
        // Example with factor 4 and tapsPerPhase 8: phase 0 reads c[0], c[4] … c[32] against 9
        // frames from k, and then k moves on. Phase 1 reads c[3], c[7] … c[31] against 8 frames
        // from the new k.
        const int p = j % factor;
        auto sum = DoublePair::zero();

        if (p == 0)
        {
            for (int t = 0; t <= T; ++t)
                sum += c[t * factor] * history[k + t];
            ++k;
        }
        else
        {
            for (int t = 0; t < T; ++t)
                sum += c[(t + 1) * factor - p] * history[k + t];
        }

        out[j] = sum * gain;
    }
}

void PolyphaseFir::decimate (const AlignedBuffer& input, AlignedBuffer& output)
{
    if (! isLoaded())
    {
        output.clear();
        return;
    }

    decimatorHistory.append (input);

    const DoublePair* d = coefficients.data();
    const DoublePair* history = decimatorHistory.frames.data();
    DoublePair* out = output.data();
    const int n = output.size();

    // Frame j reads history frames j × factor .. j × factor + length - 1.
    const int available = decimatorHistory.frames.size() - kernelLength;
    // Example: kernel 33, factor 4, kept 32 and 256 input frames give 288 frames. That makes
    // available 256 and computable 65, enough for an output of 64.
    const int computable = available < 0 ? 0 : std::min (n, available / factor + 1);

    for (int j = 0; j < computable; ++j)
    {
        const DoublePair* h = history + j * factor;
        auto sum = DoublePair::zero();

        for (int t = 0; t < kernelLength; ++t)
            sum += d[t] * h[t];

        out[j] = sum;
    }

    std::fill (out + computable, out + n, DoublePair::zero());
}
} // namespace vesk
