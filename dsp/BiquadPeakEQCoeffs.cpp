/*
 * Defines the four parameters of one EQ band and the object that owns them and turns their values
 * into published biquad coefficients. The owner is set as recalculator on gain, width and type,
 * and the frequency parameter sets it in its own constructor. recalculate reads Q, the rounded
 * type, the gain and w0, then publishes a fresh set. The frequency parameter maps its 0-to-1 value
 * logarithmically onto 20 Hz to 20 kHz, keeps w0 for its sample rate, and reads and writes its
 * value in Hz in XML. The owner's setSampleRate keeps both copies of the rate, w0 and the
 * coefficients in step.
 */
#include "dsp/BiquadPeakEQCoeffs.h"

#include "framework/objects/AsciiNames.h"
#include "framework/objects/VeskHistory.h"
#include "framework/objects/XmlNumbers.h"
#include "frame/Translate.h"
#include "parameters/ParameterOption.h"
#include "parameters/UndoableParameterChange.h"

#include <cmath>

namespace vesk
{
namespace
{
constexpr double twoPi = 6.283185307179586476925;

// Keeps a band's frequency inside the band a sampled filter can hold: just below Nyquist.
constexpr double highestFrequencyPerRate = 0.49;

// The icon prefix of each band shape, in the order of the band-type options.
constexpr const char* bandIconPrefixes[numBiquadBandTypes] = { "pk", "ls", "hs", "bp", "lp", "hp", "nt" };

int roundTiesToEven (double v)
{
    // Narrows to float first, so a value within float precision of a half becomes that half. Under
    // the default rounding mode, nearbyint then sends halves to the even neighbour, so 2.5 becomes
    // 2 and 3.5 becomes 4.
    return static_cast<int> (std::nearbyint (static_cast<float> (v)));
}
} // namespace

//==============================================================================
BandTypeParameter::BandTypeParameter (BiquadPeakEQCoeffs& p)
    : SimpleParameter ("type", 0.0, 6.0, 0.0), provider (p)
{
    // Option i carries value i, so the stored value is the BiquadBandType index that recalculate
    // and updateIcons use.
    const char* const names[numBiquadBandTypes] = { "peak", "low shelf", "high shelf", "band pass", "low pass", "high pass", "notch" };

    for (int i = 0; i < numBiquadBandTypes; ++i)
        addOption (new ParameterOption (names[i], bandIconPrefixes[i], i));
}

// Qualified so that the base class's name is used, not any override of getName.
juce::String BandTypeParameter::getName() const { return provider.SimpleNamableObject::getName() + "-type"; }

//==============================================================================
BiquadGainParameter::BiquadGainParameter (BiquadPeakEQCoeffs& p)
    : DBParameter ("gain", -1.0, 1.0, 0.0), provider (p)
{
    setIconName ("eqGain");
}

juce::String BiquadGainParameter::getName() const { return provider.SimpleNamableObject::getName() + "-gain"; }

juce::String BiquadGainParameter::valueToText (Parameter*)
{
    // Takes the dB from the owner, with two decimals: a value of 0.5 shows as "7.50db".
    return juce::String (provider.getGainDb(), 2) + "db";
}

double BiquadGainParameter::textToValue (Parameter*, const juce::String& text)
{
    // Divides by the owner's maximum of 15 dB, so typing 7.5 gives 0.5 and typing -15 gives -1.
    return text.getDoubleValue() / provider.getMaxGainDb();
}

//==============================================================================
const juce::String BiquadFrequencyParameter::ClassName ("BiquadFrequencyParameter");

BiquadFrequencyParameter::BiquadFrequencyParameter (BiquadPeakEQCoeffs& p)
    : SimpleParameter ("freq", 0.0, 1.0, 0.5), provider (p)
{
    setIconName ("eqFreq");
    // The frequency registers the owner itself, while the other three parameters are registered in
    // the owner's constructor.
    setRecalculator (&provider);
}

juce::String BiquadFrequencyParameter::getName() const { return provider.SimpleNamableObject::getName() + "-frequency"; }

double BiquadFrequencyParameter::getMinFrequency() const { return provider.getMinFrequency(); }
double BiquadFrequencyParameter::getMaxFrequency() const { return provider.getMaxFrequency(); }
double BiquadFrequencyParameter::getFrequencyRatio() const { return getMaxFrequency() / getMinFrequency(); }

double BiquadFrequencyParameter::getFrequency() const
{
    // For the owner's 20 Hz to 20 kHz the ratio is 1000: value 0 gives 20 Hz, 0.5 gives about 632
    // Hz and 1 gives 20 kHz.
    return getMinFrequency() * std::pow (getFrequencyRatio(), getValue());
}

double BiquadFrequencyParameter::frequencyToValue (double hz) const
{
    if (hz == 0.0)
        return 0.0; // the logarithm's minus infinity: the bottom of the range

    const double ratio = getFrequencyRatio();
    // Because ratio / max = 1 / min, this equals log(hz / min) / log(ratio), so 200 Hz gives log
    // 10 / log 1000 = 1/3. A negative hz gives NaN, and equal bounds divide by log 1 = 0; both
    // fall back to the current value.
    const double v = std::log (ratio * hz / getMaxFrequency()) / std::log (ratio);
    return std::isfinite (v) ? v : getValue();
}

void BiquadFrequencyParameter::computeW0 (double v)
{
    const double f = getMinFrequency() * std::pow (getFrequencyRatio(), v);
    // The frequency is held to 0.49 of the rate before conversion. At the initial rate of 1000,
    // 632 Hz is held to 490 Hz and w0 = 2π × 0.49 ≈ 3.079. At 44100, 632 Hz gives w0 ≈ 0.090.
    w0 = twoPi * std::min (f, highestFrequencyPerRate * sampleRate) / sampleRate;
}

void BiquadFrequencyParameter::valueChanged (double v)
{
    // w0 is brought up to date before the base class takes the value.
    computeW0 (v);
    SimpleParameter::valueChanged (v);
}

void BiquadFrequencyParameter::setSampleRate (double newSampleRate)
{
    // The negated comparison also turns away NaN.
    if (! (newSampleRate > 0.0))
        return;

    sampleRate = newSampleRate;
    computeW0 (getValue());
    sendChangeMessage();
}

juce::String BiquadFrequencyParameter::valueToText (Parameter*)
{
    return juce::String (getFrequency(), 2) + "hz";
}

double BiquadFrequencyParameter::textToValue (Parameter*, const juce::String& text)
{
    return frequencyToValue (text.getDoubleValue());
}

juce::String BiquadFrequencyParameter::getClassTag() const { return ascii::toLowerCase (ClassName); }

void BiquadFrequencyParameter::writeToXml (juce::XmlElement* element, int mode)
{
    SimpleParameter::writeToXml (element, mode);

    if (element == nullptr)
        return;

    // The flag tells applyAbsoluteValue to read "value" as Hz and convert it, rather than take it
    // as the normalised value.
    element->setAttribute ("absolute", 1);
    setXmlNumber (*element, "value", getFrequency());
}

void BiquadFrequencyParameter::applyAbsoluteValue (juce::XmlElement* element, VeskHistory* history)
{
    if (element == nullptr || ! element->getBoolAttribute ("absolute"))
        return;

    // A missing attribute falls back to the current frequency, which maps back to the current
    // value.
    const double hz = element->getDoubleAttribute ("value", getFrequency());

    if (! std::isfinite (hz))
        return;

    const double v = frequencyToValue (hz);

    // With a history the change is made through an undoable step; without one the value is set
    // directly.
    if (history != nullptr)
        history->perform (new UndoableParameterChange (this, v));
    else
        setValue (nullptr, true, v);
}

void BiquadFrequencyParameter::readFromXml (juce::XmlElement* element, int mode, VeskHistory* history)
{
    // A locked parameter keeps its value unless a host state is being read.
    if (element == nullptr || (isLocked() && mode != xmlMode::hostState))
        return;

    SimpleParameter::readFromXml (element, mode, history);
    // The Hz value is set directly here, not through the history.
    applyAbsoluteValue (element, nullptr);
}

void BiquadFrequencyParameter::restoreFromContainerXml (juce::XmlElement* element, int mode, VeskHistory* history,
                                                        const juce::String& suffix)
{
    // Unlike readFromXml, a locked parameter returns here in every mode, host state included.
    if (isLocked())
        return;

    SimpleParameter::restoreFromContainerXml (element, mode, history, suffix);
    // The Hz value is looked up in the child element for suffix and goes through the history when
    // one is given.
    applyAbsoluteValue (findXmlElement (element, suffix), history);
}

//==============================================================================
BiquadWidthParameter::BiquadWidthParameter (BiquadPeakEQCoeffs& p)
    : SimpleParameter ("Q", -2.0, 2.0, 0.0), provider (p)
{
    setIconName ("q");
}

juce::String BiquadWidthParameter::getName() const { return provider.SimpleNamableObject::getName() + "-width"; }

void BiquadWidthParameter::valueChanged (double v)
{
    // v = -2 gives Q = 100, 0 gives 1 and 2 gives 0.01.
    q = std::pow (0.1, v);
    SimpleParameter::valueChanged (v);
}

juce::String BiquadWidthParameter::valueToText (Parameter*)
{
    return juce::String (q, 2);
}

double BiquadWidthParameter::textToValue (Parameter*, const juce::String& text)
{
    // A typed Q is held to 0.01 to 100, the parameter's range, then mapped back through −log10, so
    // typing 10 gives -1.
    const double typed = juce::jlimit (0.01, 100.0, text.getDoubleValue());
    return std::log (typed) / -std::log (10.0);
}

//==============================================================================
BiquadPeakEQCoeffs::BiquadPeakEQCoeffs (int initialBandType)
    : cachedBandType (initialBandType), type (*this), gain (*this), frequency (*this), width (*this)
{
    type.setDescription (Translate::getText ("EQBand", 5));
    gain.setDescription (Translate::getText ("EQBand", 0));
    frequency.setDescription (Translate::getText ("EQBand", 1));
    width.setDescription (Translate::getText ("EQBand", 2));

    SimpleNamableObject::setName ("EQBand", false);

    gain.setRecalculator (this);
    width.setRecalculator (this);
    type.setRecalculator (this);

    // Owners may copy w0 and A before the first rate arrives: start them from the set's 1000 Hz.
    frequency.sampleRate = sampleRate;
    // With the initial value of 0.5, 632 Hz is held to 490 Hz at this rate, so w0 starts near
    // 3.079.
    frequency.updateW0();
}

BiquadPeakEQCoeffs::~BiquadPeakEQCoeffs() = default;

void BiquadPeakEQCoeffs::setBandType (int newType)
{
    // Compares against the cached type, not the parameter's value, and sends the new type on only
    // when it differs.
    if (newType != cachedBandType)
        type.setValue (nullptr, juce::String(), true, newType);
}

void BiquadPeakEQCoeffs::setSampleRate (double newSampleRate)
{
    // An equal rate returns early, so repeated calls with the same rate do no work. Zero, negative
    // and NaN rates are ignored.
    if (newSampleRate == sampleRate || ! (newSampleRate > 0.0))
        return;

    sampleRate = newSampleRate;
    frequency.sampleRate = newSampleRate;
    // Recomputes w0 for the new rate through the normal value path, before the coefficients are
    // rebuilt with it.
    frequency.valueChanged (frequency.getValue());
    frequency.sendChangeMessage();
    recalculate (nullptr);
}

void BiquadPeakEQCoeffs::recalculate (Parameter*)
{
    Q = getQ();
    // Values between options round to the nearest type: 1.5 becomes 2, a high shelf.
    cachedBandType = roundTiesToEven (type.getValue());
    updateIcons();
    const double dB = getGainDb();

    // A is refreshed only for the peak and the two shelves. The other four shapes keep the last A,
    // which their formulas don't use. At +15 dB, A = 10^0.375 ≈ 2.371, and with a width of Q = 1 a
    // shelf then gets β = √2.371 ≈ 1.540.
    if (cachedBandType < biquadBandPass)
        A = std::pow (10.0, dB / 40.0);

    // The shelves take their slope term in Q's place: β = √A / Q, the form whose β·sin w0
    // equals 2·√A·α, so the width acts on the shelves too.
    if (cachedBandType == biquadLowShelf || cachedBandType == biquadHighShelf)
        Q = std::sqrt (A) / Q;

    // Calculated aside and published whole: the audio thread may be filtering with the old set.
    auto fresh = coefficients.read();
    // Starting from the current set means that a type computeBiquadCoefficients rejects publishes
    // nothing.
    if (computeBiquadCoefficients (cachedBandType, frequency.getW0(), A, Q, fresh))
        coefficients.publish (fresh);
}

double BiquadPeakEQCoeffs::getGainDb() { return gain.getValue() * getMaxGainDb(); }
// Same formula as A, but taken from the current gain whatever the shape.
double BiquadPeakEQCoeffs::getGainFactor() { return std::pow (10.0, getGainDb() / 40.0); }
double BiquadPeakEQCoeffs::getMinFrequency() { return 20.0; }
double BiquadPeakEQCoeffs::getMaxFrequency() { return 20000.0; }
double BiquadPeakEQCoeffs::getMaxGainDb() { return 15.0; }
double BiquadPeakEQCoeffs::getQ() { return width.getQ(); }

void BiquadPeakEQCoeffs::updateIcons()
{
    if (cachedBandType < 0 || cachedBandType >= numBiquadBandTypes)
        return;

    const juce::String prefix (bandIconPrefixes[cachedBandType]);
    frequency.setIconName (prefix + "-freq");
    // Band pass and the shapes after it have no gain, so their gain icon is "empty".
    gain.setIconName (cachedBandType < biquadBandPass ? prefix + "-gain" : juce::String ("empty"));
}

void BiquadPeakEQCoeffs::beginPartnerDrag (Parameter* p)
{
    // Dragging the gain begins a drag on the width as well, and the other way round. Any other
    // parameter starts nothing.
    if (p == &gain)
        width.beginDrag();
    else if (p == &width)
        gain.beginDrag();
}

void BiquadPeakEQCoeffs::setName (const juce::String& newName, bool force)
{
    SimpleNamableObject::setName (newName, force);
}
} // namespace vesk
