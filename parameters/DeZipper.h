#pragma once

#include "parameters/PercentageParameter.h"

namespace vesk
{
// A one-pole smoother: its "speed" parameter (0 to 1) sets coefficient = speed^2 * 44100 / rate.
// The owner advances the state with the coefficient pair between samples, reading and writing
// these members directly; the owner serialises that with changes of the speed.
class DeZipper : public ParamaterRecalculator
{
public:
    DeZipper();
    ~DeZipper() override;

    // Renews the coefficient pair from a speed.
    void computeCoefficients (double speedValue);

    // Every change of the speed parameter renews the coefficients.
    void recalculate (Parameter* changed) override;

    PercentageParameter speed { "speed", 0.0, 0.0, 1.0 };
    double oneMinusCoefficient = 1.0;
    double coefficient = 0.0;
    double state = 0.0;
    double sampleRate = 44100.0;

private:
    JUCE_DECLARE_NON_COPYABLE (DeZipper)
};
} // namespace vesk
