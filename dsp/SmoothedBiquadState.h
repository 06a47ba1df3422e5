#pragma once

#include "dsp/BiquadPeakEQCoeffs.h"
#include "frame/routing/AlignedBuffer.h"

namespace vesk
{
// The filter memory an owner keeps for a band when it runs its own filter loop on the band's
// coefficients: six stereo slots (current and two previous inputs and outputs) and the owner's
// smoothed copies of the band's A, w0 and Q. The slots are allocated once, at construction.
// Any band (an EQBand included) can be bound; it must outlive the binding.
struct SmoothedBiquadState
{
    explicit SmoothedBiquadState (BiquadPeakEQCoeffs* bandToBind = nullptr);

    // Binds another band: zeroes the slots and copies its A, w0 and Q. Binding the bound band
    // does nothing; binding null unbinds and keeps slots and copies.
    void setBand (BiquadPeakEQCoeffs* bandToBind);

    // Points the six slot pointers at the storage, in the order x0, x1, x2, y0, y1, y2, and
    // zeroes them.
    void allocateSlots();

    // Forgets the signal: zeroes the six slots and, when a band is bound, takes its A, w0 and Q
    // again. Allocates nothing.
    void clearMemory();

    // Whether the slots and the tracked values are all finite numbers.
    bool isFinite() const noexcept;

    DoublePair* x0 = nullptr;
    DoublePair* x1 = nullptr;
    DoublePair* x2 = nullptr;
    DoublePair* y0 = nullptr;
    DoublePair* y1 = nullptr;
    DoublePair* y2 = nullptr;

    double A = 1.0;
    double w0 = 0.0;
    double Q = 1.0;

    AlignedBuffer slots;

    // The smoothing coefficient and its complement, written by the owner; until then the copies
    // follow the band at once.
    double c = 1.0;
    double oneMinusC = 0.0;

    BiquadPeakEQCoeffs* band = nullptr;

private:
    void copyFromBand();
};
} // namespace vesk
