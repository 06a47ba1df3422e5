/*
 * Checks that SmoothedBiquadState holds its six history pairs in one array in a fixed order. It
 * also checks that binding a band copies that band's coefficients, clears the history only on a
 * real change, and that unbinding keeps both the history and the coefficients.
 */
#include "dsp/SmoothedBiquadState.h"

#include <gtest/gtest.h>

namespace vesk
{
namespace
{
// Each of x0 to y2 must hold value in both lanes.
void expectSlots (const SmoothedBiquadState& s, double value)
{
    for (auto* slot : { s.x0, s.x1, s.x2, s.y0, s.y1, s.y2 })
    {
        EXPECT_EQ (slot->first(), value);
        EXPECT_EQ (slot->second(), value);
    }
}

// Puts a marker value in every slot, so a later check shows whether setBand cleared them.
void fillSlots (SmoothedBiquadState& s, double value)
{
    for (auto* slot : { s.x0, s.x1, s.x2, s.y0, s.y1, s.y2 })
        *slot = DoublePair::both (value);
}
} // namespace

TEST (SmoothedBiquadState, SlotsAreSixAlignedPairsInOrder)
{
    SmoothedBiquadState s;
    EXPECT_EQ (s.band, nullptr);
    // The named pointers index into slots: x0 at 0, x1 at 1 and y2 at 5.
    ASSERT_EQ (s.slots.size(), 6);
    EXPECT_EQ (s.x0, s.slots.data());
    EXPECT_EQ (s.x1, s.slots.data() + 1);
    EXPECT_EQ (s.y2, s.slots.data() + 5);
    expectSlots (s, 0.0);
}

TEST (SmoothedBiquadState, BindingCopiesTheBandAndClearsTheSlots)
{
    BiquadPeakEQCoeffs low (0), high (0);
    low.setBandType (biquadLowShelf);
    low.getGainParameter().setValue (nullptr, true, 0.4);
    low.setSampleRate (48000.0);
    high.setBandType (biquadHighPass);
    high.setSampleRate (44100.0);

    SmoothedBiquadState s (&low);
    EXPECT_EQ (s.band, &low);
    EXPECT_DOUBLE_EQ (s.A, low.getA());
    EXPECT_DOUBLE_EQ (s.w0, low.getW0());
    EXPECT_DOUBLE_EQ (s.Q, low.getCalculatedQ()); // the shelf term for a shelf

    fillSlots (s, 3.0);
    s.setBand (&low); // already bound: nothing changes
    expectSlots (s, 3.0);

    // Binding a different band zeroes the history and takes its coefficients; for the high-pass, Q
    // reads 1.0.
    s.setBand (&high);
    expectSlots (s, 0.0);
    EXPECT_DOUBLE_EQ (s.w0, high.getW0());
    EXPECT_DOUBLE_EQ (s.Q, 1.0);

    fillSlots (s, 2.0);
    s.setBand (nullptr); // unbinds, keeps the rest
    EXPECT_EQ (s.band, nullptr);
    expectSlots (s, 2.0);
    EXPECT_DOUBLE_EQ (s.w0, high.getW0());
}
} // namespace vesk
