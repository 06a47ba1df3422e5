/*
 * Keeps a band's filter memory in six stereo slots of one aligned buffer, beside the state's own
 * copies of the band's A, w0 and Q. The constructor points the slot pointers at that buffer before
 * any band is bound. Binding, clearing and the finiteness check all reach the slots through those
 * pointers, so allocateSlots must run first.
 */
#include "dsp/SmoothedBiquadState.h"

#include <cmath>

namespace vesk
{
SmoothedBiquadState::SmoothedBiquadState (BiquadPeakEQCoeffs* bandToBind)
{
    allocateSlots();

    if (bandToBind != nullptr)
    {
        band = bandToBind;
        copyFromBand();
    }
}

void SmoothedBiquadState::allocateSlots()
{
    // A new buffer is made only when the size differs, so a second call keeps the storage the
    // pointers already use.
    if (slots.size() != 6)
        slots = AlignedBuffer (6);

    slots.clear();
    DoublePair** pointers[] = { &x0, &x1, &x2, &y0, &y1, &y2 };

    for (int i = 0; i < 6; ++i)
        *pointers[i] = slots.data() + i;
}

void SmoothedBiquadState::setBand (BiquadPeakEQCoeffs* bandToBind)
{
    if (bandToBind == band)
        return;

    band = bandToBind;

    if (band != nullptr)
    {
        slots.clear();
        copyFromBand();
    }
}

void SmoothedBiquadState::clearMemory()
{
    slots.clear();
    if (band != nullptr)
        copyFromBand();
}

bool SmoothedBiquadState::isFinite() const noexcept
{
    for (const auto* slot : { x0, x1, x2, y0, y1, y2 })
        if (! std::isfinite (slot->first()) || ! std::isfinite (slot->second()))
            return false;

    return std::isfinite (A) && std::isfinite (w0) && std::isfinite (Q);
}

void SmoothedBiquadState::copyFromBand()
{
    // The caller must have checked that band is non-null; every call site here does.
    A = band->getA();
    w0 = band->getW0();
    Q = band->getCalculatedQ();
}
} // namespace vesk
