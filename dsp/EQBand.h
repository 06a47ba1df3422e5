#pragma once

#include "dsp/BiquadPeakEQCoeffs.h"
#include "dsp/MultiFXChainElement.h"

namespace vesk
{
// "chan": the channels a band works on ("all", "left", "right", "mid", "side"). The band keeps
// the rounded value as its channel index; its filtering treats both channels alike.
class TargetChannelParameter : public SimpleParameter
{
public:
    TargetChannelParameter();
    int channelIndex = 0;
};

// An effect-chain element whose processing is one biquad band, filtering the element's stereo
// frames in Direct Form I, both channels at once. Its frequency parameter spans the band's own
// range (20 Hz to 20 kHz unless set otherwise).
class EQBand : public MultiFXChainElement, public BiquadPeakEQCoeffs
{
public:
    EQBand();
    ~EQBand() override;

    // Stores the range in Hz; w0 and the coefficients follow at the next change of "freq" or of
    // the sample rate, every conversion at once.
    void setFrequencyRange (double minimum, double maximum);

    // Sets "freq" (the normalised position 0..1, clamped) without undo, when it differs.
    void setFrequency (double value);

    // The element's preparation (state of five pairs, reset), then the coefficients' new rate.
    void setSampleRate (int blockSize, double sampleRate) override;
    using BiquadPeakEQCoeffs::setSampleRate;

    // Zeroes x1, x2, y1, y2 and stores (w0, A) in the fifth pair.
    void reset (DoublePair* state) override;

    // Filters the frames in place with the current coefficients.
    int processBlock (AlignedBuffer& frames, DoublePair* state) override;

    // Whether the band filters at all; a band here always does.
    virtual bool isBandEnabled() const { return true; }
    // Whether the band sounds as its mute/solo set leaves it (the item's active flag).
    virtual bool isBandActive() const { return isActive(); }

    // The band's recalculation: "chan"'s value, rounded to the nearest integer (ties to even),
    // becomes its channel index, then the coefficients follow the parameters. Every parameter
    // change runs it through recalculate.
    virtual void parameterChanged (Parameter* changed);
    void recalculate (Parameter* changed) override { parameterChanged (changed); }

    double getMinFrequency() override { return minimumFrequency; }
    double getMaxFrequency() override { return maximumFrequency; }

    void setName (const juce::String& newName, bool force) override { BiquadPeakEQCoeffs::setName (newName, force); }
    using BiquadPeakEQCoeffs::setName;
    juce::String getName() const override { return SimpleNamableObject::getName(); }

    TargetChannelParameter& getChannelParameter() noexcept { return chan; }

private:
    TargetChannelParameter chan;
    double minimumFrequency = 20.0;
    double maximumFrequency = 20000.0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (EQBand)
};
} // namespace vesk
