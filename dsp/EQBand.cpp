/*
 * Filters the element's stereo frames with one biquad band whose state is five double pairs. The
 * constructor narrows gain to -1..1 and puts the frequency, gain, width and type parameters in the
 * element's list, so evaluateModulation and saving cover them; "chan" is saved through the extra
 * XML members. A sample-rate change prepares the element first, which resets the state, and then
 * the coefficients. Each parameter change rounds "chan" and recalculates the coefficients that
 * processBlock reads.
 */
#include "dsp/EQBand.h"

#include "frame/Translate.h"
#include "parameters/ParameterOption.h"

#include <cmath>

namespace vesk
{
namespace
{
// Four pairs of filter memory plus one pair holding (w0, A), which reset writes at index 4.
constexpr int bandStateSize = 5;
} // namespace

TargetChannelParameter::TargetChannelParameter()
    : SimpleParameter ("chan", 0.0, 4.0, 0.0)
{
    // The option values 0..4 fill the parameter's range of 0 to 4; each option's text key is the
    // name prefixed with "c_".
    for (auto [name, value] : { std::pair ("all", 0), std::pair ("left", 1), std::pair ("right", 2),
                                std::pair ("mid", 3), std::pair ("side", 4) })
        addOption (new ParameterOption (name, juce::String ("c_") + name, value));
}

EQBand::EQBand()
    : MultiFXChainElement (bandStateSize), BiquadPeakEQCoeffs (0)
{
    BiquadPeakEQCoeffs::setName ("EQBand", false);
    chan.setRecalculator (this);
    chan.setDescription (Translate::getText ("EQBand", 3));

    getGainParameter().setMinimum (-1.0);
    getGainParameter().setMaximum (1.0);

    for (Parameter* p : { static_cast<Parameter*> (&getFrequencyParameter()), static_cast<Parameter*> (&getGainParameter()),
                          static_cast<Parameter*> (&getWidthParameter()), static_cast<Parameter*> (&getTypeParameter()) })
        parameters.addParameter (p, {});

    extraXmlMembers.add (&chan);
}

EQBand::~EQBand()
{
    // Empties the list without deleting the four parameters the constructor added by address.
    parameters.clearWithoutDeleting();
    masterReference.clear();
}

void EQBand::setFrequencyRange (double minimum, double maximum)
{
    minimumFrequency = minimum;
    maximumFrequency = maximum;
}

void EQBand::setFrequency (double value)
{
    // Setting only on a real change spares a recalculation that would leave the coefficients as
    // they were.
    if (getFrequencyParameter().getValue() != value)
        getFrequencyParameter().setValue (nullptr, juce::String(), true, value);
}

void EQBand::setSampleRate (int blockSize, double newSampleRate)
{
    MultiFXChainElement::setSampleRate (blockSize, newSampleRate);
    BiquadPeakEQCoeffs::setSampleRate (newSampleRate);
}

void EQBand::reset (DoublePair* state)
{
    if (state == nullptr)
        return;

    std::fill (state, state + 4, DoublePair::zero());
    state[4] = DoublePair (getW0(), getA());
}

int EQBand::processBlock (AlignedBuffer& frames, DoublePair* state)
{
    if (state != nullptr)
        processBiquadStereo (frames.data(), frames.size(), getCoefficients(), state);
    return 0;
}

void EQBand::parameterChanged (Parameter* changed)
{
    // Rounding ties to even: 2.5 gives 2 (right), 3.4 gives 3 (mid).
    chan.channelIndex = static_cast<int> (std::nearbyint (static_cast<float> (chan.getValue())));
    BiquadPeakEQCoeffs::recalculate (changed);
}
} // namespace vesk
