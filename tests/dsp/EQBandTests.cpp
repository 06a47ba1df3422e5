/*
 * Checks EQBand, a biquad filter band. The tests cover how its frequency range becomes w0 and when
 * the coefficients are recomputed, the per-frame recurrence and state layout of processBlock and
 * reset, XML save and restore, stability of the instrument's own high- and low-pass bands, and
 * mute/solo handling. Each test builds a band and calls setSampleRate before reading w0 or
 * coefficients. Parameters change only through the local set helper.
 */
#include "dsp/EQBand.h"
#include "dsp/SmoothedBiquadState.h"
#include "instrument/engine/ScratcherModule.h"
#include "support/XmlChecks.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vesk
{
namespace
{
// Turns a frequency in Hz into the per-sample angular frequency the tests compare against getW0:
// w0 = 2π·f/rate.
constexpr double twoPi = 6.283185307179586476925;

// Every parameter change in these tests uses this one setValue form, with a null first argument
// and true.
void set (Parameter& p, double v) { p.setValue (nullptr, true, v); }
} // namespace

TEST (EQBand, DefaultBandLeavesTheSignalUnchanged)
{
    EQBand band;
    band.setSampleRate (128, 44100.0);
    // The default band's frequency parameter reports 632.46 Hz, checked to 0.01.
    EXPECT_NEAR (band.getFrequencyParameter().getFrequency(), 632.46, 0.01);

    // Channel 0 holds a sine and channel 1 a constant 0.5. At default settings both must come back
    // equal to the input within 1e-6.
    juce::AudioSampleBuffer buffer (2, 128);
    for (int i = 0; i < 128; ++i)
    {
        buffer.setSample (0, i, std::sin (0.1f * i));
        buffer.setSample (1, i, 0.5f);
    }
    // A copy taken before processing, because processAudioBuffer overwrites the buffer in place.
    const auto input = buffer;
    band.processAudioBuffer (buffer);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 128; ++i)
            ASSERT_NEAR (buffer.getSample (c, i), input.getSample (c, i), 1e-6);
}

TEST (EQBand, PinnedRangeGivesOneFrequency)
{
    EQBand band;
    // A range pinned to 40..40 leaves one possible frequency. Every requested value, including the
    // out-of-range 40.0 and -2.0, must give w0 = 2π·40/48000 ≈ 0.0052360.
    band.setFrequencyRange (40.0, 40.0);
    band.setSampleRate (64, 48000.0);
    for (double v : { 0.0, 0.3, 40.0, -2.0 })
    {
        band.setFrequency (v);
        EXPECT_NEAR (band.getW0(), twoPi * 40.0 / 48000.0, 1e-12) << v;
    }
    // After the loop the frequency parameter reads 0.0, even though the last value requested was
    // -2.0.
    EXPECT_DOUBLE_EQ (band.getFrequencyParameter().getValue(), 0.0);
}

TEST (EQBand, RangeChangeTakesEffectAtTheNextFrequencyOrRate)
{
    EQBand band;
    band.setSampleRate (64, 48000.0);
    const double w0 = band.getW0();
    const auto before = band.getCoefficients();

    // The new range alone leaves w0 and the coefficients as they were. Only text conversion uses
    // it at once: the current value now reads as sqrt(100·1000) ≈ 316.23 Hz.
    band.setFrequencyRange (100.0, 1000.0);
    EXPECT_DOUBLE_EQ (band.getW0(), w0);
    EXPECT_DOUBLE_EQ (band.getCoefficients().a1, before.a1);
    EXPECT_EQ (band.getFrequencyParameter().getText(), "316.23hz"); // conversions follow at once

    // The next setSampleRate applies the new range: w0 = 2π·316.23/96000 ≈ 0.020697.
    band.setSampleRate (64, 96000.0);
    EXPECT_NEAR (band.getW0(), twoPi * std::sqrt (100.0 * 1000.0) / 96000.0, 1e-12);
}

TEST (EQBand, ProcessBlockAndReset)
{
    EQBand band;
    band.setBandType (biquadLowPass);
    band.setSampleRate (16, 44100.0);
    // The state is five DoublePair entries, each holding one value per channel. Entries 0–3 are
    // the filter history, labelled below as x1, x2, y1, y2. After reset, entry 4 holds w0 and A.
    auto& state = band.getState();
    ASSERT_EQ (state.size(), 5);
    EXPECT_EQ (state[0].first(), 0.0);
    // A junk value is planted so the check after reset shows that reset clears the history.
    state[0] = DoublePair (9.0, 9.0);
    band.reset (state.data());
    EXPECT_EQ (state[0].first(), 0.0);
    EXPECT_DOUBLE_EQ (state[4].first(), band.getW0());
    EXPECT_DOUBLE_EQ (state[4].second(), band.getA());

    state[0] = DoublePair (0.1, 0.2); // x1
    state[1] = DoublePair (0.3, 0.4); // x2
    state[2] = DoublePair (0.5, 0.6); // y1
    state[3] = DoublePair (0.7, 0.8); // y2

    // An empty block must leave the history untouched.
    AlignedBuffer none;
    band.processBlock (none, state.data());
    EXPECT_EQ (state[0].first(), 0.1);

    // One frame traced per channel: out = b0·x + b1·x1 + b2·x2 − a1·y1 − a2·y2. The history then
    // shifts: x2 takes the old x1 (0.1), x1 takes the input (1.0), y2 takes the old y1 (0.5), and
    // y1 takes the output.
    AlignedBuffer one (1);
    one[0] = DoublePair (1.0, -1.0);
    band.processBlock (one, state.data());
    const auto& k = band.getCoefficients();
    EXPECT_NEAR (one[0].first(), k.b0 * 1.0 + k.b1 * 0.1 + k.b2 * 0.3 - k.a1 * 0.5 - k.a2 * 0.7, 1e-15);
    EXPECT_NEAR (one[0].second(), k.b0 * -1.0 + k.b1 * 0.2 + k.b2 * 0.4 - k.a1 * 0.6 - k.a2 * 0.8, 1e-15);
    EXPECT_EQ (state[0].first(), 1.0);
    EXPECT_EQ (state[1].first(), 0.1);
    EXPECT_EQ (state[2].first(), one[0].first());
    EXPECT_EQ (state[3].first(), 0.5);
}

TEST (EQBand, ChannelTargetChangesNothingButItsIndex)
{
    EQBand band;
    band.setSampleRate (16, 44100.0);
    set (band.getGainParameter(), 0.5);
    // Coefficients are captured after a gain change, so any recomputation caused by the channel
    // parameter would be visible.
    const auto before = band.getCoefficients();

    // Options 0–4 map straight to channelIndex 0–4, and the filter coefficients stay bit-identical
    // for each.
    for (int option = 0; option < 5; ++option)
    {
        set (band.getChannelParameter(), option);
        EXPECT_EQ (band.getChannelParameter().channelIndex, option);
        EXPECT_EQ (band.getCoefficients().b0, before.b0);
        EXPECT_EQ (band.getCoefficients().a2, before.a2);
    }
    // The loop leaves option 4 selected, whose text is "side" and icon "c_side".
    EXPECT_EQ (band.getChannelParameter().getText(), "side");
    EXPECT_EQ (band.getChannelParameter().getIconName(), "c_side");
}

TEST (EQBand, XmlChildOrderAndRoundTrip)
{
    EQBand saved;
    saved.setBandType (biquadHighShelf);
    set (saved.getGainParameter(), -0.4);
    set (saved.getFrequencyParameter(), 0.8);
    set (saved.getWidthParameter(), 0.5);
    set (saved.getChannelParameter(), 3.0);
    set (saved.getDryParameter(), 0.3);
    set (saved.getMonoParameter(), 1.0);
    set (saved.getRealtimeOversampler().getRatioParameter(), 2.0);
    set (saved.getOfflineOversampler().getTypeParameter(), 0.0);

    juce::XmlElement parent ("parent");
    // addToXml adds one child, tagged multifxchainelement, that carries an id and no typename
    // attribute.
    saved.addToXml (&parent, 1);
    auto* element = parent.getChildElement (0);
    ASSERT_TRUE (hasTagAndType (element, "multifxchainelement"));
    EXPECT_TRUE (element->hasAttribute ("id"));
    EXPECT_FALSE (element->hasAttribute ("typename"));

    juce::StringArray children;
    // Each child is listed as tag or tag:name. The expected string fixes both the set of children
    // and their order.
    for (auto* child : element->getChildIterator())
        children.add (child->getTagName() + (child->hasAttribute ("name") ? ":" + child->getStringAttribute ("name") : juce::String()));
    EXPECT_EQ (children.joinIntoString (" "),
               "parameter:mono parameter:dry multioversampler offlinemultioversampler parameters:parameters chanparameter:chan");

    // The frequency is stored in absolute form (absolute = 1). Its value attribute holds the
    // frequency in Hz, not the 0.8 that was set.
    auto* frequency = element->getChildByName ("parameters")->getChildByAttribute ("name", "EQBand-frequency");
    ASSERT_NE (frequency, nullptr);
    EXPECT_EQ (frequency->getIntAttribute ("absolute"), 1);
    EXPECT_NEAR (frequency->getDoubleAttribute ("value"), saved.getFrequencyParameter().getFrequency(), 1e-9);

    EQBand restored;
    // Restoring from the parent must bring back every setting and the same id. The realtime ratio
    // option 2 reads back as 2 stages, and offline type 0 as mode 0.
    restored.restoreFromParent (&parent, 1, nullptr);
    EXPECT_EQ (restored.getBandType(), biquadHighShelf);
    EXPECT_NEAR (restored.getGainParameter().getValue(), -0.4, 1e-12);
    EXPECT_NEAR (restored.getFrequencyParameter().getValue(), 0.8, 1e-12);
    EXPECT_NEAR (restored.getWidthParameter().getValue(), 0.5, 1e-12);
    EXPECT_EQ (restored.getChannelParameter().getValue(), 3.0);
    EXPECT_NEAR (restored.getDryParameter().getValue(), 0.3, 1e-12);
    EXPECT_EQ (restored.getMonoParameter().getValue(), 1.0);
    EXPECT_EQ (restored.getRealtimeOversampler().getStageCount(), 2);
    EXPECT_EQ (restored.getOfflineOversampler().getMode(), 0);
    EXPECT_EQ (restored.getId(), saved.getId());
}

TEST (EQBand, InstrumentOutputFiltersStayStableAtEveryRate)
{
    // The bands as the instrument sets them up: a 40 Hz high-pass and a 20 kHz low-pass.
    ScratcherModule module;
    auto& highPass = module.getHighPass();
    auto& lowPass = module.getLowPass();
    ASSERT_EQ (highPass.getBandType(), biquadHighPass);
    ASSERT_EQ (lowPass.getBandType(), biquadLowPass);
    // Smoothed states are built straight from the bands before any sample rate is set; the
    // low-pass state's w0 and A must already be finite.
    SmoothedBiquadState highState (&highPass), lowState (&lowPass);
    EXPECT_TRUE (std::isfinite (lowState.w0) && std::isfinite (lowState.A));

    for (double rate : { 22050.0, 32000.0, 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        for (auto* band : { &highPass, &lowPass })
        {
            band->setSampleRate (512, rate);
            const auto& k = band->getCoefficients();
            // The stability triangle for the denominator 1 + a1·z⁻¹ + a2·z⁻², matching the −a1·y1
            // − a2·y2 recurrence traced above. Both poles lie inside the unit circle exactly when
            // |a2| < 1 and |a1| < 1 + a2.
            EXPECT_TRUE (std::abs (k.a2) < 1.0 && std::abs (k.a1) < 1.0 + k.a2) << rate;

            juce::AudioSampleBuffer buffer (2, 512);
            // Twenty 512-frame blocks of a pulse train (1.0 on every seventh sample, −0.3
            // elsewhere). An unstable filter would grow over the blocks, so the last block's peak
            // must stay below 4.
            for (int block = 0; block < 20; ++block)
            {
                for (int i = 0; i < 512; ++i)
                    for (int c = 0; c < 2; ++c)
                        buffer.setSample (c, i, (i % 7 == 0) ? 1.0f : -0.3f);
                band->processAudioBuffer (buffer);
            }
            EXPECT_LT (buffer.getMagnitude (0, 512), 4.0f) << rate;
        }
        // The high-pass w0 follows 40 Hz at every rate; at 22050 Hz it is 2π·40/22050 ≈ 0.011398.
        EXPECT_NEAR (highPass.getW0(), twoPi * 40.0 / rate, 1e-12);
    }
}
TEST (EQBand, ParameterChangedRecalculatesWhicheverParameterIsNamed)
{
    // Each band gets a new range and w0 behind its coefficients' back, and a stale channel
    // index; the band's recalculation brings both up to date, whatever parameter it is told of.
    struct Case
    {
        double chan;
        int channelIndex;
        Parameter* (*changed) (EQBand&);
    };
    // Each case pairs a channel value with the index expected after recalculation: 2.5 gives 2,
    // 3.5 gives 4 and 1.49 gives 1. The first case names no parameter at all.
    const Case cases[] = {
        { 0.0, 0, [] (EQBand&) -> Parameter* { return nullptr; } },
        { 2.5, 2, [] (EQBand& b) -> Parameter* { return &b.getChannelParameter(); } },
        { 3.5, 4, [] (EQBand& b) -> Parameter* { return &b.getGainParameter(); } },
        { 1.49, 1, [] (EQBand& b) -> Parameter* { return &b.getTypeParameter(); } },
    };

    // The reference takes its range before its rate, so its coefficients already match the range
    // that each case's band gets later.
    EQBand reference;
    reference.setFrequencyRange (100.0, 1000.0);
    reference.setSampleRate (64, 48000.0);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.chan);
        EQBand band;
        band.setSampleRate (64, 48000.0);
        set (band.getChannelParameter(), c.chan);
        // A stale index of −1, so the test can only pass if recalculation writes channelIndex.
        band.getChannelParameter().channelIndex = -1;
        band.setFrequencyRange (100.0, 1000.0);
        // w0 now follows the new range while the coefficients still follow the old one, which the
        // assert below confirms.
        band.getFrequencyParameter().updateW0();
        ASSERT_NE (band.getCoefficients().a1, reference.getCoefficients().a1);

        // Whatever parameter is named, null included, the band must update both the channel index
        // and the coefficients.
        band.parameterChanged (c.changed (band));
        EXPECT_EQ (band.getChannelParameter().channelIndex, c.channelIndex);
        EXPECT_EQ (band.getCoefficients().a1, reference.getCoefficients().a1);
        EXPECT_EQ (band.getCoefficients().b0, reference.getCoefficients().b0);
    }
}

TEST (EQBand, AlwaysEnabledAndActiveAsItsMuteSoloSetLeavesIt)
{
    MuteSoloSet set;
    EQBand band, other;
    band.setMuteSoloSet (&set, true);
    other.setMuteSoloSet (&set, true);
    // Enabled reflects the band alone and stays true throughout. Active goes false when another
    // member of the set is soloed or when the band itself is muted.
    EXPECT_TRUE (band.isBandEnabled());
    EXPECT_TRUE (band.isBandActive());

    other.setSoloed (true, true);
    EXPECT_FALSE (band.isBandActive());
    EXPECT_TRUE (band.isBandEnabled());

    other.setSoloed (false, true);
    band.setMuted (true, true);
    EXPECT_FALSE (band.isBandActive());
}
} // namespace vesk
