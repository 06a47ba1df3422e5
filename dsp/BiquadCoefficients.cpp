/*
 * Shares one biquad's coefficients between a recalculating thread and the audio thread through a
 * sequence counter, computes normalised coefficients for seven band shapes, and filters stereo
 * frame pairs with them. publish holds the writer mutex, makes the counter odd, stores the six
 * values and makes it even again. read keeps a copy only when the counter was even before the copy
 * and unchanged after it. computeBiquadCoefficients fills a set that publish can take, and
 * processBiquadStereo applies one set to a block, carrying its history in a four-pair state owned
 * by the caller.
 */
#include "dsp/BiquadCoefficients.h"

#include <cmath>

namespace vesk
{
// The order that makes a copy whole is carried by the values' own stores and loads (release and
// acquire) rather than by fences, which ThreadSanitizer does not follow: a reader that loads any
// value of a set being written then finds the odd number stored before it, or a later one.
void PublishedBiquadCoefficients::store (const BiquadCoefficients& c) noexcept
{
    // Same order as the values array: inverseA0 at 0, then a1, a2, b0, b1, b2. read loads them
    // back by these indices.
    const double fresh[] = { c.inverseA0, c.a1, c.a2, c.b0, c.b1, c.b2 };
    for (int i = 0; i < 6; ++i)
        values[i].store (fresh[i], std::memory_order_release);
}

void PublishedBiquadCoefficients::publish (const BiquadCoefficients& fresh) noexcept
{
    const std::lock_guard<std::mutex> writing (writerLock);
    // The mutex leaves one writer at a time, so relaxed counter accesses suffice here. From 4 the
    // counter goes to 5 during the store and to 6 after it.
    const auto start = sequence.load (std::memory_order_relaxed);
    sequence.store (start + 1, std::memory_order_relaxed);
    store (fresh);
    // This release store makes the six values visible to any reader that then loads the even
    // number.
    sequence.store (start + 2, std::memory_order_release);
}

BiquadCoefficients PublishedBiquadCoefficients::read() const noexcept
{
    for (;;)
    {
        // An odd number means a publish is under way. The loop retries at once, so a reader spins
        // for as long as a writer is between its two counter stores.
        const auto before = sequence.load (std::memory_order_acquire);

        if ((before & 1u) == 0)
        {
            BiquadCoefficients c;
            c.inverseA0 = values[0].load (std::memory_order_acquire);
            c.a1 = values[1].load (std::memory_order_acquire);
            c.a2 = values[2].load (std::memory_order_acquire);
            c.b0 = values[3].load (std::memory_order_acquire);
            c.b1 = values[4].load (std::memory_order_acquire);
            c.b2 = values[5].load (std::memory_order_acquire);

            // A changed number means a publish began during the copy and some values may be new
            // ones, so the copy is dropped and taken again.
            if (sequence.load (std::memory_order_relaxed) == before)
                return c;
        }
    }
}

bool computeBiquadCoefficients (int type, double w0, double A, double q, BiquadCoefficients& result) noexcept
{
    // Returns before result is touched, so a caller that passes in its current set keeps it as it
    // was.
    if (type < 0 || type >= numBiquadBandTypes)
        return false;

    const double s = std::sin (w0);
    const double c = std::cos (w0);
    // For w0 = π/2 and q = 0.7071, s = 1 and alpha = 0.7071.
    const double alpha = s / (2.0 * q);
    const double betaS = q * s; // shelves: q holds β

    double b0, b1, b2, a0, a1, a2;

    switch (type)
    {
        case biquadPeak:
            // With A = 1 (0 dB) the numerator equals the denominator, so the band passes every
            // frequency unchanged.
            b0 = 1.0 + alpha * A;  b1 = -2.0 * c;  b2 = 1.0 - alpha * A;
            a0 = 1.0 + alpha / A;  a1 = -2.0 * c;  a2 = 1.0 - alpha / A;
            break;

        case biquadLowShelf:
            b0 = A * ((A + 1.0) - (A - 1.0) * c + betaS);
            b1 = 2.0 * A * ((A - 1.0) - (A + 1.0) * c);
            b2 = A * ((A + 1.0) - (A - 1.0) * c - betaS);
            a0 = (A + 1.0) + (A - 1.0) * c + betaS;
            a1 = -2.0 * ((A - 1.0) + (A + 1.0) * c);
            a2 = (A + 1.0) + (A - 1.0) * c - betaS;
            break;

        case biquadHighShelf:
            b0 = A * ((A + 1.0) + (A - 1.0) * c + betaS);
            b1 = -2.0 * A * ((A - 1.0) + (A + 1.0) * c);
            b2 = A * ((A + 1.0) + (A - 1.0) * c - betaS);
            a0 = (A + 1.0) - (A - 1.0) * c + betaS;
            a1 = 2.0 * ((A - 1.0) - (A + 1.0) * c);
            a2 = (A + 1.0) - (A - 1.0) * c - betaS;
            break;

        case biquadBandPass:
            b0 = alpha;  b1 = 0.0;  b2 = -alpha;
            a0 = 1.0 + alpha;  a1 = -2.0 * c;  a2 = 1.0 - alpha;
            break;

        case biquadLowPass:
            // Worked case, w0 = π/2, q = 0.7071: c = 0, so b = 0.5, 1, 0.5 and a0 = 1.7071, a2 =
            // 0.2929. Normalised, b0 = 0.2929, b1 = 0.5858, a2 = 0.1716, and (b0 + b1 + b2) / (1 +
            // a1 + a2) = 1, a gain of 1 at DC.
            b0 = (1.0 - c) / 2.0;  b1 = 1.0 - c;  b2 = (1.0 - c) / 2.0;
            a0 = 1.0 + alpha;  a1 = -2.0 * c;  a2 = 1.0 - alpha;
            break;

        case biquadHighPass:
            b0 = (1.0 + c) / 2.0;  b1 = -(1.0 + c);  b2 = (1.0 + c) / 2.0;
            a0 = 1.0 + alpha;  a1 = -2.0 * c;  a2 = 1.0 - alpha;
            break;

        default: // biquadNotch
            b0 = 1.0;  b1 = -2.0 * c;  b2 = 1.0;
            a0 = 1.0 + alpha;  a1 = -2.0 * c;  a2 = 1.0 - alpha;
            break;
    }

    // Uses one division and then multiplications. inverseA0 is kept beside the normalised values.
    const double inverse = 1.0 / a0;
    result.inverseA0 = inverse;
    result.a1 = a1 * inverse;
    result.a2 = a2 * inverse;
    result.b0 = b0 * inverse;
    result.b1 = b1 * inverse;
    result.b2 = b2 * inverse;
    return true;
}

void processBiquadStereo (DoublePair* frames, int numFrames, const BiquadCoefficients& k, DoublePair* state) noexcept
{
    // An empty or negative block returns before state is read or written.
    if (numFrames <= 0)
        return;

    const auto b0 = DoublePair::both (k.b0), b1 = DoublePair::both (k.b1), b2 = DoublePair::both (k.b2);
    const auto a1 = DoublePair::both (k.a1), a2 = DoublePair::both (k.a2);
    auto x1 = state[0], x2 = state[1], y1 = state[2], y2 = state[3];

    for (int i = 0; i < numFrames; ++i)
    {
        const auto x = frames[i];
        // Both lanes are computed at once through DoublePair's operators, each lane with its own
        // history.
        const auto y = b1 * x1 + b0 * x + b2 * x2 - a1 * y1 - a2 * y2;
        frames[i] = y;
        x2 = x1; x1 = x;
        y2 = y1; y1 = y;
    }

    // Written back so that the next call continues from where this block ended.
    state[0] = x1; state[1] = x2; state[2] = y1; state[3] = y2;
}
} // namespace vesk
