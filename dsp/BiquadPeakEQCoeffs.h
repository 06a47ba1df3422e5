#pragma once

#include "dsp/BiquadCoefficients.h"
#include "framework/objects/SimpleNamableObject.h"
#include "parameters/DBParameter.h"
#include "parameters/ParameterInteractionListener.h"
#include "parameters/SimpleParameter.h"

namespace vesk
{
class BiquadPeakEQCoeffs;

// "type": the band's shape, 0 to 6, shown by option name ("peak" ... "notch").
class BandTypeParameter : public SimpleParameter
{
public:
    explicit BandTypeParameter (BiquadPeakEQCoeffs& provider);
    juce::String getName() const override;

private:
    BiquadPeakEQCoeffs& provider;
};

// "gain": −1 to 1, standing for −15 to +15 dB; shown and typed in dB.
class BiquadGainParameter : public DBParameter
{
public:
    explicit BiquadGainParameter (BiquadPeakEQCoeffs& provider);
    juce::String getName() const override;
    juce::String valueToText (Parameter* p) override;
    double textToValue (Parameter* p, const juce::String& text) override;

private:
    BiquadPeakEQCoeffs& provider;
};

// "freq": 0 to 1, placing the frequency logarithmically between the provider's minimum and
// maximum; keeps w0 (radians per sample) for the provider's sample rate. Shown, typed and saved
// in Hz.
class BiquadFrequencyParameter : public SimpleParameter
{
public:
    static const juce::String ClassName;

    explicit BiquadFrequencyParameter (BiquadPeakEQCoeffs& provider);
    juce::String getName() const override;

    virtual double getFrequencyRatio() const;
    virtual double getMinFrequency() const;
    virtual double getMaxFrequency() const;
    // min × ratio^value, in Hz.
    virtual double getFrequency() const;

    // The normalised value of a frequency in Hz; the current value when there is none (a
    // frequency of 0 or below, or a band whose minimum equals its maximum).
    double frequencyToValue (double hz) const;

    double getW0() const noexcept { return w0; }
    double getSampleRate() const noexcept { return sampleRate; }

    // Stores the rate (rates of 0 and below are ignored), recomputes w0 and sends a change message.
    void setSampleRate (double newSampleRate) override;

    // Recomputes w0 for v, then stores v.
    void valueChanged (double v) override;
    void updateW0() { computeW0 (getValue()); }

    juce::String valueToText (Parameter* p) override;
    double textToValue (Parameter* p, const juce::String& text) override;

    juce::String getClassTag() const override;
    void writeToXml (juce::XmlElement* element, int mode) override;
    void readFromXml (juce::XmlElement* element, int mode, VeskHistory* history) override;
    void restoreFromContainerXml (juce::XmlElement* element, int mode, VeskHistory* history,
                                  const juce::String& suffix) override;

private:
    friend class BiquadPeakEQCoeffs;
    void computeW0 (double v);
    void applyAbsoluteValue (juce::XmlElement* element, VeskHistory* history);

    BiquadPeakEQCoeffs& provider;
    double w0 = 0.0;
    double sampleRate = 1000.0;
};

// "Q": −2 to 2, standing for Q = 0.1^value (100 down to 0.01); shown and typed as Q.
class BiquadWidthParameter : public SimpleParameter
{
public:
    explicit BiquadWidthParameter (BiquadPeakEQCoeffs& provider);
    juce::String getName() const override;

    double getQ() const noexcept { return q; }
    void valueChanged (double v) override;
    juce::String valueToText (Parameter* p) override;
    double textToValue (Parameter* p, const juce::String& text) override;

private:
    BiquadPeakEQCoeffs& provider;
    double q = 1.0;
};

// The parameters and coefficients of one biquad band. Every change of one of its parameters, and
// every new sample rate, recalculates the normalised coefficients at once, on the changing thread.
class BiquadPeakEQCoeffs : public ParamaterRecalculator,
                           public virtual SimpleNamableObject,
                           public ParameterInteractionListener
{
public:
    explicit BiquadPeakEQCoeffs (int initialBandType);
    ~BiquadPeakEQCoeffs() override;

    // Sets "type" (with notification, without undo) when it differs from the cached type.
    void setBandType (int type);

    // A new rate (above 0 and different from the stored one) updates w0 and the coefficients.
    void setSampleRate (double newSampleRate);
    double getSampleRate() const noexcept { return sampleRate; }

    void recalculate (Parameter* changed) override;

    virtual double getGainDb();
    virtual double getGainFactor();
    virtual double getMinFrequency();
    virtual double getMaxFrequency();
    virtual void updateIcons();
    virtual double getMaxGainDb();
    virtual double getQ();
    virtual void beginPartnerDrag (Parameter* p);
    void setName (const juce::String& newName, bool force) override;
    using SimpleNamableObject::setName;

    void interactionStarted (Parameter* p, const juce::MouseEvent&) override { beginPartnerDrag (p); }

    int getBandType() const noexcept { return cachedBandType; }
    // The coefficients of the last calculation, as one whole set (safe on the audio thread while
    // another thread recalculates).
    BiquadCoefficients getCoefficients() const noexcept { return coefficients.read(); }
    double getA() const noexcept { return A; }
    // Q of the last calculation; the shelf term β for the two shelf shapes.
    double getCalculatedQ() const noexcept { return Q; }
    double getW0() const noexcept { return frequency.getW0(); }

    BandTypeParameter& getTypeParameter() noexcept { return type; }
    BiquadGainParameter& getGainParameter() noexcept { return gain; }
    BiquadFrequencyParameter& getFrequencyParameter() noexcept { return frequency; }
    BiquadWidthParameter& getWidthParameter() noexcept { return width; }

private:
    int cachedBandType;
    BandTypeParameter type;
    BiquadGainParameter gain;
    BiquadFrequencyParameter frequency;
    BiquadWidthParameter width;
    double sampleRate = 1000.0;
    double A = 1.0;
    double Q = 1.0;
    PublishedBiquadCoefficients coefficients;

    JUCE_DECLARE_NON_COPYABLE (BiquadPeakEQCoeffs)
};
} // namespace vesk
