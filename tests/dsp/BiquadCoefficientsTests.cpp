/*
 * Tests the free functions that design biquad coefficients and run a stereo filter. The local
 * design helper turns a decibel gain into the amplitude A = 10^(dB/40) and, for shelves, passes
 * √A/Q as the width; computeBiquadCoefficients fills a BiquadCoefficients and returns whether it
 * knew the type. gainDbAt evaluates the resulting transfer function on the unit circle, so each
 * shape's gain at DC, at ω0 and at Nyquist is checked against its closed form. processBiquadStereo
 * is checked against a scalar direct-form-I recurrence, across two calls that share a four-pair
 * state.
 */
#include "dsp/BiquadCoefficients.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace vesk
{
namespace
{
constexpr double pi = 3.14159265358979323846;

// Evaluates H(z) = (b0 + b1 z⁻¹ + b2 z⁻²) / (1 + a1 z⁻¹ + a2 z⁻²) at z = e^{iw}, so a0 is taken as
// already divided out; w is in radians per sample, with 0 at DC and π at Nyquist.
double gainDbAt (const BiquadCoefficients& k, double w)
{
    const auto z1 = std::polar (1.0, -w), z2 = z1 * z1;
    const auto h = (k.b0 + k.b1 * z1 + k.b2 * z2) / (1.0 + k.a1 * z1 + k.a2 * z2);
    return 20.0 * std::log10 (std::abs (h));
}

BiquadCoefficients design (int type, double w0, double dB, double q)
{
    // A is the square root of the linear gain. A 15 dB setting gives A ≈ 2.371, and a peak reaches
    // A², the full 15 dB, at ω0.
    const double A = std::pow (10.0, dB / 40.0);
    // The shelves take β = √A / Q in place of Q.
    const double width = (type == biquadLowShelf || type == biquadHighShelf) ? std::sqrt (A) / q : q;
    BiquadCoefficients k;
    // The expectation sits here so that a type the function rejects fails the test at the point
    // where it is designed.
    EXPECT_TRUE (computeBiquadCoefficients (type, w0, A, width, k));
    return k;
}
} // namespace

TEST (BiquadCoefficients, ResponsesMatchTheClosedForms)
{
    for (double w0 : { 0.01, 0.3, 1.2, 2.5 })
        for (double q : { 0.3, 0.7071, 1.0, 4.0 })
            for (double dB : { -15.0, -6.0, 3.0, 15.0 })
            {
                SCOPED_TRACE (testing::Message() << "w0 " << w0 << " Q " << q << " dB " << dB);
                EXPECT_NEAR (gainDbAt (design (biquadPeak, w0, dB, q), w0), dB, 1e-9);
                EXPECT_NEAR (gainDbAt (design (biquadPeak, w0, dB, q), 0.0), 0.0, 1e-9);
                EXPECT_NEAR (gainDbAt (design (biquadLowShelf, w0, dB, q), 0.0), dB, 1e-9);
                EXPECT_NEAR (gainDbAt (design (biquadLowShelf, w0, dB, q), pi), 0.0, 1e-9);
                EXPECT_NEAR (gainDbAt (design (biquadLowShelf, w0, dB, q), w0), dB / 2.0, 1e-9); // half gain at f0
                EXPECT_NEAR (gainDbAt (design (biquadHighShelf, w0, dB, q), pi), dB, 1e-9);
                EXPECT_NEAR (gainDbAt (design (biquadHighShelf, w0, dB, q), 0.0), 0.0, 1e-9);
                // Low- and high-pass have magnitude Q at ω0. For example, Q = 0.7071 gives about
                // −3.01 dB, and Q = 4 gives about +12.04 dB.
                EXPECT_NEAR (gainDbAt (design (biquadLowPass, w0, dB, q), w0), 20.0 * std::log10 (q), 1e-9);
                EXPECT_NEAR (gainDbAt (design (biquadLowPass, w0, dB, q), 0.0), 0.0, 1e-9);
                EXPECT_NEAR (gainDbAt (design (biquadHighPass, w0, dB, q), w0), 20.0 * std::log10 (q), 1e-9);
                EXPECT_NEAR (gainDbAt (design (biquadHighPass, w0, dB, q), pi), 0.0, 1e-9);
                EXPECT_NEAR (gainDbAt (design (biquadBandPass, w0, dB, q), w0), 0.0, 1e-9);
                // The notch puts its zeros on the unit circle at ω0, so the magnitude there is
                // only rounding noise; −200 dB allows for that instead of an exact −∞.
                EXPECT_LT (gainDbAt (design (biquadNotch, w0, dB, q), w0), -200.0);
                EXPECT_NEAR (gainDbAt (design (biquadNotch, w0, dB, q), 0.0), 0.0, 1e-9);
            }
}

TEST (BiquadCoefficients, UnityAmplitudeShapesPassTheSignal)
{
    for (int type : { biquadPeak, biquadLowShelf, biquadHighShelf })
    {
        // At 0 dB, A = 1, and the numerator becomes the denominator. This gives the identity
        // filter: b0 equals the denominator's leading 1, b1 = a1 and b2 = a2.
        const auto k = design (type, 0.7, 0.0, 1.0);
        EXPECT_NEAR (k.b0, 1.0, 1e-15) << type;
        EXPECT_NEAR (k.b1, k.a1, 1e-15) << type;
        EXPECT_NEAR (k.b2, k.a2, 1e-15) << type;
    }
}

TEST (BiquadCoefficients, UnknownTypesLeaveTheResultAlone)
{
    BiquadCoefficients k;
    k.b0 = 42.0;
    // −1 and 7 fall outside the known types. Each call returns false and leaves k as it was, so b0
    // keeps its marker value of 42.
    EXPECT_FALSE (computeBiquadCoefficients (-1, 0.5, 1.0, 1.0, k));
    EXPECT_FALSE (computeBiquadCoefficients (7, 0.5, 1.0, 1.0, k));
    EXPECT_EQ (k.b0, 42.0);
}

TEST (BiquadStereoFilter, MatchesAScalarDirectFormOneOnRandomInput)
{
    const auto k = design (biquadPeak, 0.2, 9.0, 2.0);
    std::mt19937 random (7);
    std::uniform_real_distribution<double> sample (-1.0, 1.0);

    const int total = 1000;
    // The filter works in place on frames, so each input lane is copied aside first for the
    // reference recurrence.
    std::vector<DoublePair> frames (total);
    std::vector<double> lanes[2];
    for (auto& f : frames)
    {
        f = DoublePair (sample (random), sample (random));
        lanes[0].push_back (f.first());
        lanes[1].push_back (f.second());
    }

    // The state holds, for both lanes at once, x[n−1], x[n−2], y[n−1] and y[n−2], in that order,
    // as the checks at the end show.
    DoublePair state[4] = { DoublePair::zero(), DoublePair::zero(), DoublePair::zero(), DoublePair::zero() };
    processBiquadStereo (frames.data(), 0, k, state); // no frames: the state stays zero
    EXPECT_EQ (state[0].first(), 0.0);
    // The split at 377 falls mid-stream. Output only matches the single-pass reference if the
    // second call starts from the state the first left.
    processBiquadStereo (frames.data(), 377, k, state); // two blocks: the state carries across
    processBiquadStereo (frames.data() + 377, total - 377, k, state);

    for (int l = 0; l < 2; ++l)
    {
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (int i = 0; i < total; ++i)
        {
            const double x = lanes[l][static_cast<size_t> (i)];
            const double y = k.b0 * x + k.b1 * x1 + k.b2 * x2 - k.a1 * y1 - k.a2 * y2;
            x2 = x1; x1 = x; y2 = y1; y1 = y;
            const auto& got = frames[static_cast<size_t> (i)];
            ASSERT_NEAR (l == 0 ? got.first() : got.second(), y, 1e-12) << l << " " << i;
        }
        // The input history is only copied, never computed, so it must match exactly; the output
        // history allows rounding.
        EXPECT_NEAR (l == 0 ? state[0].first() : state[0].second(), x1, 0.0);
        EXPECT_NEAR (l == 0 ? state[1].first() : state[1].second(), x2, 0.0);
        EXPECT_NEAR (l == 0 ? state[2].first() : state[2].second(), y1, 1e-12);
        EXPECT_NEAR (l == 0 ? state[3].first() : state[3].second(), y2, 1e-12);
    }
}
} // namespace vesk
