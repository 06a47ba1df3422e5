/*
 * Checks the oversampling kernels against independent references. The half-band doubling and
 * halving steps are measured through their impulse and sine responses. The Kaiser window and its
 * Bessel term are compared with std::cyl_bessel_i, and the windowed-sinc design is checked for
 * symmetry and band gains. PolyphaseFir is compared with plain convolution of a zero-stuffed
 * signal. The helpers pack two mono lanes into AlignedBuffer frames and unpack them, and
 * magnitudeDb reads a frequency response straight from an impulse response, so each kernel is
 * judged by a direct formula.
 */
#include "dsp/OverSamplingKernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace vesk
{
namespace
{
constexpr double pi = 3.14159265358979323846;

// Puts right in each pair's first lane and left in its second; the size comes from left, so right
// must be at least as long.
AlignedBuffer makeFrames (const std::vector<double>& left, const std::vector<double>& right)
{
    AlignedBuffer b (static_cast<int> (left.size()));
    for (int i = 0; i < b.size(); ++i)
        b[i] = DoublePair (right[static_cast<size_t> (i)], left[static_cast<size_t> (i)]);
    return b;
}

// Reads first() of every frame when first is true (the right input of makeFrames), otherwise
// second().
std::vector<double> lane (const AlignedBuffer& b, bool first)
{
    std::vector<double> v;
    for (const auto& p : b)
        v.push_back (first ? p.first() : p.second());
    return v;
}

// Sums the discrete-time Fourier transform at a frequency given as a fraction of the response's
// rate (0.5 is Nyquist) and returns its magnitude in dB; for {0.5, 0.5} at 0.25 the sum is 0.5 -
// 0.5i, magnitude 0.7071, about -3.01 dB.
double magnitudeDb (const std::vector<double>& impulseResponse, double normalisedFrequency)
{
    std::complex<double> sum;
    for (size_t n = 0; n < impulseResponse.size(); ++n)
        sum += impulseResponse[n] * std::polar (1.0, -2.0 * pi * normalisedFrequency * static_cast<double> (n));
    return 20.0 * std::log10 (std::abs (sum));
}

// The half-band filter's impulse response at the oversampled rate, measured through the doubling
// step: its two outputs per input frame are the filter applied to the zero-stuffed input, times 2.
std::vector<double> measuredHalfBandImpulseResponse()
{
    const int frames = 8192;
    AlignedBuffer input (frames), output (2 * frames);
    input.clear();
    // A unit impulse in both lanes, all later frames zero; only the first lane is read back.
    input[0] = DoublePair (1.0, 1.0);
    HalfBandState state;
    halfBandUpsample (input, output, state);

    std::vector<double> h;
    for (const auto& p : output)
        h.push_back (0.5 * p.first());
    return h;
}

// Plain convolution of x with kernel: the reference the polyphase loops must agree with.
std::vector<double> convolve (const std::vector<double>& x, const std::vector<double>& kernel)
{
    // Output keeps x's length, and samples before the start count as zero, as for a filter
    // starting from a cleared state.
    std::vector<double> y (x.size(), 0.0);
    for (size_t n = 0; n < x.size(); ++n)
        for (size_t i = 0; i < kernel.size() && i <= n; ++i)
            y[n] += kernel[i] * x[n - i];
    return y;
}
} // namespace

TEST (HalfBandFilter, ResponseMeetsItsBands)
{
    const auto h = measuredHalfBandImpulseResponse();

    // Passband: up to just below a quarter of the oversampled rate, the original Nyquist, the gain
    // stays within 0.001 dB of unity.
    for (double f = 0.0; f <= 0.245; f += 0.005)
        EXPECT_NEAR (magnitudeDb (h, f), 0.0, 0.001) << f;

    // At exactly the quarter rate the amplitude is 1/sqrt(2).
    EXPECT_NEAR (magnitudeDb (h, 0.25), -3.0103, 0.01);

    // Stopband from 0.26 up to Nyquist, stepped more finely, must stay under -86 dB.
    for (double f = 0.26; f <= 0.5; f += 0.0025)
        EXPECT_LT (magnitudeDb (h, f), -86.0) << f;
}

TEST (HalfBandFilter, RoundTripKeepsConstantsAndQuarterRateSines)
{
    const int frames = 4096;
    std::vector<double> constant (frames, 0.7), sine (frames);
    // A quarter-rate sine gives the samples 0, 1, 0, -1 repeating.
    for (int i = 0; i < frames; ++i)
        sine[static_cast<size_t> (i)] = std::sin (2.0 * pi * 0.25 * i);

    AlignedBuffer input = makeFrames (constant, sine), up (2 * frames), down (frames);
    HalfBandState upState, downState;
    halfBandUpsample (input, up, upState);
    halfBandDownsample (up, down, downState);

    const auto right = lane (down, true), left = lane (down, false);
    double sumOfSquares = 0.0;
    // Only the second half is checked, so the start-up transient of both filters is left out.
    for (int i = frames / 2; i < frames; ++i)
    {
        EXPECT_NEAR (left[static_cast<size_t> (i)], 0.7, 1e-9);
        sumOfSquares += right[static_cast<size_t> (i)] * right[static_cast<size_t> (i)];
    }
    // A sine's mean square is half its squared amplitude; for 0, 1, 0, -1 the mean square is 0.5,
    // and sqrt(2 * 0.5) gives 1.
    EXPECT_NEAR (std::sqrt (2.0 * sumOfSquares / (frames / 2)), 1.0, 1e-4); // the sine's amplitude
}

// The input is at the oversampled rate, and 0.3 lies above its quarter rate, so halving must
// suppress it.
TEST (HalfBandFilter, HalvingStepRemovesTheUpperBand)
{
    const int frames = 8192;
    std::vector<double> high (frames), zeros (frames, 0.0);
    for (int i = 0; i < frames; ++i)
        high[static_cast<size_t> (i)] = std::sin (2.0 * pi * 0.3 * i);

    AlignedBuffer input = makeFrames (high, zeros), output (frames / 2);
    HalfBandState state;
    halfBandDownsample (input, output, state);

    double peak = 0.0;
    // Skips the first half of the output to exclude the transient.
    for (int i = frames / 4; i < frames / 2; ++i)
        peak = std::max (peak, std::abs (output[i].second()));
    EXPECT_LT (20.0 * std::log10 (peak), -86.0);
    // The all-zero first lane must come out exactly zero, with nothing leaking from the other
    // lane.
    for (const auto& p : output)
        EXPECT_EQ (p.first(), 0.0);
}

TEST (KaiserWindow, MatchesTheBesselFunction)
{
    for (double x : { 0.0, 0.5, 3.0, 10.0 })
        EXPECT_NEAR (kaiserBesselI0 (x) / std::cyl_bessel_i (0.0, x), 1.0, 2e-6) << x;

    // For odd counts c is the exact centre and t runs from -1 to 1. For the even count 8, c is 3,
    // so t reaches 4/3 at the last sample, and the clamp makes the expected value 1/I0(beta)
    // there.
    for (int count : { 97, 145, 8 })
    {
        const double beta = 10.0;
        // Starting from ones lets the test read the window's own values.
        std::vector<double> w (static_cast<size_t> (count), 1.0);
        applyKaiserWindow (w.data(), count, beta);

        const int c = (count - 1) / 2;
        for (int i = 0; i < count; ++i)
        {
            const double t = static_cast<double> (i - c) / c;
            const double expected = std::cyl_bessel_i (0.0, beta * std::sqrt (std::max (0.0, 1.0 - t * t)))
                                    / std::cyl_bessel_i (0.0, beta);
            // Tolerance is relative to the expected value, floored at 1e-3, so values near zero
            // get an absolute bound of 2e-9.
            EXPECT_NEAR (w[static_cast<size_t> (i)], expected, 2e-6 * std::max (expected, 1e-3)) << count << " " << i;
        }
        // At the centre t is 0, so the expected value is I0(beta)/I0(beta), exactly 1.
        EXPECT_DOUBLE_EQ (w[static_cast<size_t> (c)], 1.0);
    }

    // Count 1 is checked on its own, since the formula above would divide by c = 0; the lone value
    // must stay as it was.
    double single = 3.0;
    applyKaiserWindow (&single, 1, 10.0);
    EXPECT_EQ (single, 3.0);
}

TEST (LowpassKernel, IsASymmetricWindowedSinc)
{
    const int count = 97;
    std::vector<double> k (count);
    designLowpassKernel (k.data(), count, 43000.0, 88200.0, 10.0);

    // The centre tap, index 48 of 97, must equal 43000/88200, about 0.4875.
    EXPECT_DOUBLE_EQ (k[48], 43000.0 / 88200.0);
    double dc = 0.0;
    for (int i = 0; i < count; ++i)
    {
        // Exact mirror symmetry gives a linear-phase kernel.
        EXPECT_EQ (k[static_cast<size_t> (i)], k[static_cast<size_t> (count - 1 - i)]);
        dc += k[static_cast<size_t> (i)];
    }
    // The sum of the taps is the gain at DC.
    EXPECT_NEAR (dc, 1.0, 1e-4);
    // Frequencies are divided by the 88200 rate; the half-amplitude point is checked at 21500,
    // half the first frequency argument.
    EXPECT_NEAR (magnitudeDb (k, 10000.0 / 88200.0), 0.0, 0.001);
    EXPECT_NEAR (magnitudeDb (k, 21500.0 / 88200.0), -6.02, 0.05); // half amplitude at the cut-off
    EXPECT_LT (magnitudeDb (k, 30000.0 / 88200.0), -90.0);
}

TEST (PolyphaseFir, MatchesPlainConvolutionAcrossBlocks)
{
    for (int factor : { 2, 3, 4 })
    {
        // For factor 3 the kernel has 145 taps, and the test expects 48 taps per phase.
        const int length = 48 * factor + 1;
        std::vector<double> kernel (static_cast<size_t> (length));
        designLowpassKernel (kernel.data(), length, 43000.0, 44100.0 * factor, 10.0);

        PolyphaseFir fir;
        fir.setFirKernel (length, factor, kernel.data(), 1.0);
        EXPECT_EQ (fir.getTapsPerPhase(), 48);

        // A random stereo signal, fed in blocks of changing size.
        const int total = 300;
        std::vector<double> left (total), right (total);
        unsigned seed = 12345;
        for (int i = 0; i < total; ++i)
        {
            // A fixed-seed linear congruential generator makes the noise the same on every run.
            seed = seed * 1664525u + 1013904223u;
            // The top 24 of the 32 bits, scaled into [0, 1) and shifted down by 0.5, give noise in
            // [-0.5, 0.5).
            left[static_cast<size_t> (i)] = (seed >> 8) / double (1 << 24) - 0.5;
            right[static_cast<size_t> (i)] = std::sin (0.05 * i);
        }

        std::vector<double> upLeft, upRight, downLeft, downRight;
        int start = 0;
        // The block sizes add up to 300, so every sample is used, and the uneven sizes check that
        // state carries across calls.
        for (int block : { 1, 64, 7, 100, 128 })
        {
            std::vector<double> l (left.begin() + start, left.begin() + start + block);
            std::vector<double> r (right.begin() + start, right.begin() + start + block);
            // up starts empty and interpolate sizes it, as the assertion below checks; down is
            // sized to the block beforehand.
            AlignedBuffer in = makeFrames (l, r), up, down (block);
            fir.interpolate (in, up);
            ASSERT_EQ (up.size(), block * factor);
            fir.decimate (up, down);
            ASSERT_EQ (down.size(), block);
            for (const auto& p : up) { upRight.push_back (p.first()); upLeft.push_back (p.second()); }
            for (const auto& p : down) { downRight.push_back (p.first()); downLeft.push_back (p.second()); }
            start += block;
        }

        // Reference: zero-stuff, convolve with the kernel × factor; then convolve again and keep
        // every factor-th frame.
        for (auto [signal, gotUp, gotDown] : { std::tuple (&left, &upLeft, &downLeft), std::tuple (&right, &upRight, &downRight) })
        {
            std::vector<double> stuffed (static_cast<size_t> (total * factor), 0.0);
            for (int i = 0; i < total; ++i)
                stuffed[static_cast<size_t> (i * factor)] = (*signal)[static_cast<size_t> (i)] * factor;
            const auto up = convolve (stuffed, kernel);
            // Decimation filters again with the same kernel but without the gain, so down[j] is
            // compared with filtered[j * factor].
            const auto filtered = convolve (up, kernel);

            for (size_t j = 0; j < up.size(); ++j)
                ASSERT_NEAR ((*gotUp)[j], up[j], 1e-12) << factor << " up " << j;
            for (int j = 0; j < total; ++j)
                ASSERT_NEAR ((*gotDown)[static_cast<size_t> (j)], filtered[static_cast<size_t> (j * factor)], 1e-12) << factor << " down " << j;
        }
    }
}

TEST (PolyphaseFir, RoundTripHasUnityGainAndFortyEightFramesLatency)
{
    for (int factor : { 2, 3 })
    {
        const int length = 48 * factor + 1;
        std::vector<double> kernel (static_cast<size_t> (length));
        designLowpassKernel (kernel.data(), length, 43000.0, 44100.0 * factor, 10.0);
        PolyphaseFir fir;
        fir.setFirKernel (length, factor, kernel.data(), 1.0);
        EXPECT_EQ (fir.getKernelLength(), length);

        const int n = 256;
        std::vector<double> impulse (n, 0.0), constant (n, 0.25);
        impulse[0] = 1.0;
        AlignedBuffer in = makeFrames (constant, impulse), up, down (n);
        fir.interpolate (in, up);
        fir.decimate (up, down);

        // The response is read from the right lane, which holds the impulse.
        const auto response = lane (down, true);
        size_t peakAt = 0;
        for (size_t i = 0; i < response.size(); ++i)
            if (std::abs (response[i]) > std::abs (response[peakAt]))
                peakAt = i;
        // Each pass through a symmetric kernel of 48 * factor + 1 taps delays by 24 * factor
        // oversampled samples. Two passes give 48 * factor samples, which is 48 input frames; for
        // factor 2 that is 96 samples.
        EXPECT_EQ (peakAt, 48u) << factor;
        // Values mirrored about the peak show linear phase through the round trip.
        for (int k = 1; k < 48; ++k)
            EXPECT_NEAR (response[static_cast<size_t> (48 - k)], response[static_cast<size_t> (48 + k)], 1e-12);

        // From frame 100 on, the two passes' combined span of about 96 frames lies wholly within
        // the constant, so the output shows the steady-state gain.
        for (int i = 100; i < n; ++i)
            EXPECT_NEAR (down[i].second(), 0.25, 1e-5) << factor;
    }
}
} // namespace vesk
