/*
 * Starts the smoother at speed 0, so the coefficient is 0 and the state stays put. Every change of
 * the speed renews the coefficient pair.
 */
#include "parameters/DeZipper.h"

namespace vesk
{
DeZipper::DeZipper()
{
    speed.setRecalculator (this);
    speed.setValue (nullptr, true, 0.0);
    speed.setIconName ("clock");
    computeCoefficients (speed.getValue());
}

DeZipper::~DeZipper() = default;

void DeZipper::computeCoefficients (double speedValue)
{
    // For example, at 88200 Hz and speed 0.5 the coefficient is 0.25 * 0.5 = 0.125. Setting
    // sampleRate takes effect only at the next computeCoefficients call.
    coefficient = speedValue * speedValue * (44100.0 / sampleRate);
    oneMinusCoefficient = 1.0 - coefficient;
}

void DeZipper::recalculate (Parameter*)
{
    computeCoefficients (speed.getValue());
}
} // namespace vesk
