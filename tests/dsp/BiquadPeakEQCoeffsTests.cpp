/*
 * Tests BiquadPeakEQCoeffs, a band whose type, gain, frequency and width parameters feed the
 * coefficient design at a sample rate. The tests set parameters by normalised value and read back
 * the derived values: the frequency in hertz, w0, A, the calculated Q, texts, icon names, saved
 * XML and the coefficients themselves. One test reads coefficients on a second thread while the
 * first switches types, and expects never to see a set mixed from two designs. RangedCoeffs
 * overrides the frequency range so that the limits can be pinned. Stability is judged by the
 * triangle test on a1 and a2.
 */
#include "dsp/BiquadPeakEQCoeffs.h"
#include "frame/Translate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <thread>

namespace vesk
{
namespace
{
constexpr double pi = 3.14159265358979323846;

// A coefficient set whose frequency range the test chooses, as a band's owner does.
struct RangedCoeffs : BiquadPeakEQCoeffs
{
    // Defaults to a 20–20000 Hz range with band type 0. Giving equal ends, as in (40, 40), makes a
    // range of one point.
    RangedCoeffs (double lowest = 20.0, double highest = 20000.0) : BiquadPeakEQCoeffs (0), lo (lowest), hi (highest) {}
    double getMinFrequency() override { return lo; }
    double getMaxFrequency() override { return hi; }
    double lo, hi;
};

double gainDbAt (const BiquadCoefficients& k, double w)
{
    const auto z1 = std::polar (1.0, -w), z2 = z1 * z1;
    return 20.0 * std::log10 (std::abs ((k.b0 + k.b1 * z1 + k.b2 * z2) / (1.0 + k.a1 * z1 + k.a2 * z2)));
}

// Both poles of 1 + a1 z⁻¹ + a2 z⁻² lie inside the unit circle.
bool isStable (const BiquadCoefficients& k)
{
    // These are the conditions for both roots of z² + a1 z + a2 to lie inside the unit circle. For
    // example, a1 = −1.9 and a2 = 0.95 pass, since 1.9 < 1.95.
    return std::abs (k.a2) < 1.0 && std::abs (k.a1) < 1.0 + k.a2;
}

// Sets the normalised value. For gain, −1…1 maps to −15…15 dB. For frequency, v maps to 20·1000^v
// Hz.
void set (Parameter& p, double v) { p.setValue (nullptr, true, v); }
} // namespace

TEST (BiquadPeakEQCoeffs, DefaultBandPassesTheSignalAt632Hz)
{
    BiquadPeakEQCoeffs band (0);
    band.setSampleRate (44100.0);

    // The default frequency value is the middle of the range, 20·1000^0.5 ≈ 632.456 Hz. Then w0 =
    // 2π·632.456/44100 ≈ 0.090110.
    EXPECT_NEAR (band.getFrequencyParameter().getFrequency(), 632.456, 1e-3);
    EXPECT_EQ (band.getFrequencyParameter().getText(), "632.46hz");
    EXPECT_NEAR (band.getW0(), 0.090110, 1e-6);
    EXPECT_DOUBLE_EQ (band.getCalculatedQ(), 1.0);
    // The default gain of 0 dB gives A = 1, so the peak's coefficients form the identity filter
    // checked below.
    EXPECT_DOUBLE_EQ (band.getA(), 1.0);
    const auto& k = band.getCoefficients();
    EXPECT_DOUBLE_EQ (k.b0, 1.0);
    EXPECT_DOUBLE_EQ (k.b1, k.a1);
    EXPECT_DOUBLE_EQ (k.b2, k.a2);
    EXPECT_EQ (band.getWidthParameter().getText(), "1.00");
    EXPECT_EQ (band.getGainParameter().getText(), "0.00db");
}

TEST (BiquadPeakEQCoeffs, AReaderGetsWholeSetsWhileAnotherThreadRecalculates)
{
    BiquadPeakEQCoeffs band (biquadLowPass);
    band.setSampleRate (44100.0);
    const auto setOf = [&] (int type)
    {
        band.setBandType (type);
        return band.getCoefficients();
    };
    const BiquadCoefficients sets[] = { setOf (biquadLowPass), setOf (biquadHighPass) };
    const auto isWholeSet = [&] (const BiquadCoefficients& k)
    {
        for (const auto& set : sets)
            if (k.inverseA0 == set.inverseA0 && k.a1 == set.a1 && k.a2 == set.a2 && k.b0 == set.b0 && k.b1 == set.b1 && k.b2 == set.b2)
                return true;
        return false;
    };
    // The two sets must differ in b1; otherwise a read mixing them could not be told from a whole
    // set.
    ASSERT_FALSE (sets[0].b1 == sets[1].b1);

    std::atomic<bool> stop { false };
    int mixed = 0, reads = 0;
    std::thread audio ([&]
    {
        // The reader runs until it is stopped and it has read at least 1000 times. This way it
        // still checks reads even if the writer finishes its 20000 switches first.
        while (! stop.load() || reads < 1000)
        {
            mixed += isWholeSet (band.getCoefficients()) ? 0 : 1;
            ++reads;
        }
    });

    for (int change = 0; change < 20000; ++change)
        band.setBandType (change % 2 == 0 ? biquadLowPass : biquadHighPass);
    stop = true;
    audio.join();

    EXPECT_EQ (mixed, 0) << "of " << reads << " reads";
}

TEST (BiquadPeakEQCoeffs, ValuesAreFiniteBeforeTheFirstRateAndBadRatesAreIgnored)
{
    BiquadPeakEQCoeffs band (0);
    EXPECT_DOUBLE_EQ (band.getA(), 1.0);
    // Before any rate is set, the frequency parameter works at 1000 Hz, yet w0 is expected to stay
    // finite and strictly inside (0, π).
    EXPECT_DOUBLE_EQ (band.getFrequencyParameter().getSampleRate(), 1000.0);
    EXPECT_TRUE (std::isfinite (band.getW0()));
    EXPECT_GT (band.getW0(), 0.0);
    EXPECT_LT (band.getW0(), pi);

    band.setSampleRate (1000.0); // the rate it already has: nothing is computed
    // b1 is still zero, which shows that setting the rate the band already had did not run the
    // design.
    EXPECT_DOUBLE_EQ (band.getCoefficients().b1, 0.0);

    band.setSampleRate (48000.0);
    const auto before = band.getCoefficients();
    // Zero, negative and NaN rates are each ignored, both by the band and by its frequency
    // parameter. The rate and the coefficients stay at their 48000 Hz values.
    for (double bad : { 0.0, -44100.0, std::nan ("") })
    {
        band.setSampleRate (bad);
        band.getFrequencyParameter().setSampleRate (bad);
        EXPECT_DOUBLE_EQ (band.getSampleRate(), 48000.0);
        EXPECT_DOUBLE_EQ (band.getFrequencyParameter().getSampleRate(), 48000.0);
        EXPECT_DOUBLE_EQ (band.getCoefficients().a1, before.a1);
    }
}

TEST (BiquadPeakEQCoeffs, GainSetsTheAmplitudeAndThePeakAtItsFrequency)
{
    BiquadPeakEQCoeffs band (0);
    band.setSampleRate (48000.0);

    set (band.getGainParameter(), -1.0);
    EXPECT_NEAR (band.getGainDb(), -15.0, 1e-12);
    // A = 10^(−15/40) ≈ 0.42170. At the top of the range, 10^(15/40) ≈ 2.37137.
    EXPECT_NEAR (band.getA(), 0.42170, 1e-5);
    EXPECT_EQ (band.getGainParameter().getText(), "-15.00db");

    set (band.getGainParameter(), 1.0);
    EXPECT_NEAR (band.getA(), 2.37137, 1e-5);
    EXPECT_NEAR (gainDbAt (band.getCoefficients(), band.getW0()), 15.0, 1e-9);
    EXPECT_EQ (band.getFrequencyParameter().getIconName(), "pk-freq");
    EXPECT_EQ (band.getGainParameter().getIconName(), "pk-gain");

    // Shapes without gain keep the last peak's amplitude and show an empty gain icon.
    band.setBandType (biquadLowPass);
    EXPECT_EQ (band.getBandType(), biquadLowPass);
    EXPECT_NEAR (band.getA(), 2.37137, 1e-5);
    EXPECT_EQ (band.getGainParameter().getIconName(), "empty");
    EXPECT_EQ (band.getFrequencyParameter().getIconName(), "lp-freq");
    EXPECT_NEAR (gainDbAt (band.getCoefficients(), band.getW0()), 0.0, 1e-9); // |H(f0)| = Q = 1

    // A shelf ends at the set gain; its Q field holds the shelf term.
    band.setBandType (biquadHighShelf);
    EXPECT_NEAR (gainDbAt (band.getCoefficients(), pi), 15.0, 1e-9);
    // With the default width Q = 1, the shelf term √A/Q equals √A.
    EXPECT_NEAR (band.getCalculatedQ(), std::sqrt (band.getA()), 1e-12);
}

TEST (BiquadPeakEQCoeffs, TypeValuesRoundToTheNearestEvenOnTies)
{
    BiquadPeakEQCoeffs band (0);
    struct Case { double value; int type; };
    // Halves go to the even type: 2.5 gives 2, 1.5 gives 2 and 3.5 gives 4. Other values go to the
    // nearest type: 0.4 gives 0 and 5.6 gives 6.
    for (auto c : { Case { 2.5, 2 }, Case { 3.5, 4 }, Case { 0.4, 0 }, Case { 5.6, 6 }, Case { 1.5, 2 } })
    {
        set (band.getTypeParameter(), c.value);
        EXPECT_EQ (band.getBandType(), c.type) << c.value;
    }
    set (band.getTypeParameter(), 3.0);
    EXPECT_EQ (band.getTypeParameter().getText(), "band pass");
}

TEST (BiquadPeakEQCoeffs, TextConversions)
{
    BiquadPeakEQCoeffs band (0);
    auto& width = band.getWidthParameter();
    auto& gain = band.getGainParameter();
    auto& freq = band.getFrequencyParameter();

    struct Case { Parameter* p; const char* text; double value; };
    // Width text reads as −log10(Q), clamped to ±2, so "2" gives −0.30103. Frequency text reads as
    // log(f/20)/log(1000), so 1000 Hz gives log10(50)/3 ≈ 0.56632, and anything at or below 20 Hz
    // gives 0. Gain text reads as dB/15, with or without the "db" suffix.
    for (auto c : { Case { &width, "0.001", 2.0 }, Case { &width, "1000", -2.0 }, Case { &width, "2", -0.30103 },
                    Case { &width, "", 2.0 }, Case { &freq, "1000hz", 0.56632 }, Case { &freq, "20", 0.0 },
                    Case { &freq, "0", 0.0 }, Case { &gain, "6", 0.4 }, Case { &gain, "6db", 0.4 }, Case { &gain, "x", 0.0 } })
        EXPECT_NEAR (c.p->getTextReader()->textToValue (c.p, c.text), c.value, 1e-5) << c.text;

    set (gain, gain.textToValue (&gain, "20")); // past the range: clamped to 15 dB
    EXPECT_NEAR (band.getGainDb(), 15.0, 1e-12);

    set (freq, 0.3);
    // A negative frequency is not read; the current value, 0.3, is returned instead.
    EXPECT_DOUBLE_EQ (freq.textToValue (&freq, "-100hz"), 0.3); // no negative frequencies

    RangedCoeffs pinned (40.0, 40.0);
    set (pinned.getFrequencyParameter(), 0.7);
    // With a one-point range, no text can be mapped, so the current value, 0.7, comes back.
    EXPECT_DOUBLE_EQ (pinned.getFrequencyParameter().textToValue (nullptr, "40"), 0.7); // one-point range
    EXPECT_EQ (pinned.getFrequencyParameter().getText(), "40.00hz");
}

TEST (BiquadPeakEQCoeffs, FrequencyIsSavedInHertz)
{
    BiquadPeakEQCoeffs band (0);
    band.setSampleRate (44100.0);
    set (band.getFrequencyParameter(), 0.25);

    std::unique_ptr<juce::XmlElement> saved (band.getFrequencyParameter().createXml ({}, 1));
    EXPECT_EQ (saved->getIntAttribute ("absolute"), 1);
    // A value of 0.25 is saved as 20·1000^0.25 ≈ 112.47 Hz, with absolute set to 1.
    EXPECT_NEAR (saved->getDoubleAttribute ("value"), 20.0 * std::pow (1000.0, 0.25), 1e-9);
    EXPECT_EQ (saved->getStringAttribute ("name"), "EQBand-frequency");

    BiquadPeakEQCoeffs other (0);
    auto element = juce::parseXML ("<parameter name=\"EQBand-frequency\" value=\"1000\" absolute=\"1\"/>");
    other.getFrequencyParameter().readFromXml (element.get(), 1, nullptr);
    EXPECT_NEAR (other.getFrequencyParameter().getValue(), 0.56632, 1e-5);

    juce::XmlElement container ("parameters");
    container.addChildElement (saved.release());
    // The container is searched by the parameter's name, and the absolute value in hertz maps back
    // to 0.25.
    other.getFrequencyParameter().restoreFromContainerXml (&container, 1, nullptr, {});
    EXPECT_NEAR (other.getFrequencyParameter().getValue(), 0.25, 1e-12);

    // Without "absolute" the value is the normalised one.
    auto plain = juce::parseXML ("<parameter name=\"EQBand-frequency\" value=\"0.75\"/>");
    other.getFrequencyParameter().readFromXml (plain.get(), 1, nullptr);
    EXPECT_DOUBLE_EQ (other.getFrequencyParameter().getValue(), 0.75);
}

TEST (BiquadPeakEQCoeffs, ParametersAreNamedAfterTheSetAndDescribedByTheTextTable)
{
    // The table is cleared before the checks, so the descriptions must have been taken from it
    // while the band was being built. Keys 0, 1, 2 and 5 describe gain, frequency, width and type.
    Translate::getInstance()->setTable (juce::JSON::parse (R"({"EQBand": {"0": "g", "1": "f", "2": "w", "5": "t"}})"));
    BiquadPeakEQCoeffs band (0);
    Translate::getInstance()->setTable ({});
    EXPECT_EQ (band.getTypeParameter().getDescription(), "t");
    EXPECT_EQ (band.getGainParameter().getDescription(), "g");
    EXPECT_EQ (band.getFrequencyParameter().getDescription(), "f");
    EXPECT_EQ (band.getWidthParameter().getDescription(), "w");

    EXPECT_EQ (band.getTypeParameter().getName(), "EQBand-type");
    EXPECT_EQ (band.getGainParameter().getName(), "EQBand-gain");
    EXPECT_EQ (band.getFrequencyParameter().getName(), "EQBand-frequency");
    EXPECT_EQ (band.getWidthParameter().getName(), "EQBand-width");
    band.setName ("low cut");
    EXPECT_EQ (band.getWidthParameter().getName(), "low cut-width");
}

TEST (BiquadPeakEQCoeffs, EveryBandIsStableAtEveryRate)
{
    // This sweeps every type across both ends of each range. At 22050 Hz, a frequency value of 1
    // asks for 20 kHz, which lies above that rate's Nyquist frequency.
    RangedCoeffs band;
    for (double rate : { 22050.0, 32000.0, 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        band.setSampleRate (rate);
        for (int type = 0; type < numBiquadBandTypes; ++type)
        {
            band.setBandType (type);
            for (double f : { 0.0, 0.3, 0.7, 0.95, 1.0 })
                for (double w : { -2.0, 0.0, 2.0 })
                    for (double g : { -1.0, 1.0 })
                    {
                        set (band.getFrequencyParameter(), f);
                        set (band.getWidthParameter(), w);
                        set (band.getGainParameter(), g);
                        EXPECT_TRUE (isStable (band.getCoefficients()))
                            << rate << " type " << type << " freq " << f << " width " << w << " gain " << g;
                    }
        }
    }

    // The instrument's 20 kHz low-pass at low rates stays a low-pass below Nyquist.
    for (double rate : { 22050.0, 32000.0 })
    {
        RangedCoeffs lowPass (20000.0, 20000.0);
        lowPass.setBandType (biquadLowPass);
        // The type is set before the rate, and the pinned 20 kHz must still come out below π at
        // 22050 and 32000 Hz, with unity gain at DC.
        lowPass.setSampleRate (rate);
        EXPECT_LT (lowPass.getW0(), pi);
        EXPECT_TRUE (isStable (lowPass.getCoefficients()));
        EXPECT_NEAR (gainDbAt (lowPass.getCoefficients(), 0.0), 0.0, 1e-9);
    }
}
} // namespace vesk
