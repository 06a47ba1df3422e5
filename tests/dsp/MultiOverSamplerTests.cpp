/*
 * Checks how MultiOverSampler picks stage count and factor from ratio, mode and minimum rate, the
 * rates its listeners hear, notifying outside the block lock, XML round trip with out-of-range
 * attributes, the sync row and linking, and how Renderer upsamples and downsamples without
 * allocating after its first block. Every oversampler here is built with 48, which the tests
 * expect as the latency in linear-phase mode with stages and as the FIR's taps per phase. Ratio,
 * mode and minimum rate change through parameters; updateOversampling or a parameter change
 * applies them.
 */
#include "dsp/MultiOverSamplerRenderer.h"
#include "support/XmlChecks.h"
#include "tests/support/AllocationCounter.h"
#include "tests/parameters/views/ViewFixtures.h"

#include <gtest/gtest.h>

#include <thread>

namespace vesk
{
namespace
{
struct RateRecorder : MultiOverSampler::Listener
{
    // Keeps each notification as a pair of oversampled and base rate, in order.
    void sampleRateChanged (double oversampled, double base) override { heard.push_back ({ oversampled, base }); }
    std::vector<std::pair<double, double>> heard;
};

void set (Parameter& p, double v) { p.setValue (nullptr, true, v); }

// Fills every frame with the same pair, so a settled round trip must return that constant.
AlignedBuffer constantFrames (int count, double first, double second)
{
    AlignedBuffer b (count);
    for (auto& f : b)
        f = DoublePair (first, second);
    return b;
}
} // namespace

TEST (MultiOverSampler, NewOversamplerHasNoStagesAndLinearPhase)
{
    // Seven ratio options; the top one, 6, reads "64x", which is 2⁶.
    MultiOverSampler o (48);
    EXPECT_EQ (o.getStageCount(), 0);
    EXPECT_EQ (o.getFactor(), 1);
    EXPECT_EQ (o.getMode(), 1);
    EXPECT_EQ (o.getLatency(), 0);
    EXPECT_EQ (o.getRatioParameter().getNumOptions(), 7);
    set (o.getRatioParameter(), 6.0);
    EXPECT_EQ (o.getRatioParameter().getText(), "64x");
    EXPECT_EQ (o.getTypeParameter().getText(), "linearphase");
}

TEST (MultiOverSampler, StageTableAndMinimumRateRule)
{
    struct Case { double base; double ratio; double minRate; int mode; int stages; int factor; double heardRate; };
    // Traced from the cases. At 44100 Hz a minimum of 96000 lifts factor 1 to 3, since 2·44100 =
    // 88200 falls short and 3·44100 = 132300 clears it. At 48000 Hz, ratio 1 gives exactly 96000,
    // which the case still lifts to 3. Ratio 3 gives 8 = 2³. In mode 0 the factor is still
    // computed, but listeners hear base·2^stages: factor 5 with two stages is heard as 4·44100.
    for (auto c : { Case { 44100, 0, 20000, 1, 0, 1, 44100 },
                    Case { 44100, 0, 96000, 1, 1, 3, 3 * 44100 },
                    Case { 44100, 2, 96000, 1, 2, 4, 4 * 44100 },
                    Case { 48000, 1, 96000, 1, 1, 3, 3 * 48000 },
                    Case { 8000, 0, 20000, 1, 1, 3, 3 * 8000 },
                    Case { 44100, 3, 20000, 1, 3, 8, 8 * 44100 },
                    // The half-band cascade makes 2^stages: that is the rate its listeners hear.
                    Case { 44100, 0, 96000, 0, 1, 3, 2 * 44100 },
                    Case { 44100, 0, 200000, 0, 2, 5, 4 * 44100 } })
    {
        MultiOverSampler o (48);
        RateRecorder recorder;
        o.addListener (&recorder);
        o.addListener (&recorder); // registered once only
        o.setSampleRate (c.base);
        set (o.getRatioParameter(), c.ratio);
        set (o.getTypeParameter(), c.mode);
        set (o.getMinRateParameter(), c.minRate);
        o.updateOversampling();

        SCOPED_TRACE (testing::Message() << c.base << " ratio " << c.ratio << " min " << c.minRate << " mode " << c.mode);
        EXPECT_EQ (o.getStageCount(), c.stages);
        EXPECT_EQ (o.getFactor(), c.factor);
        ASSERT_FALSE (recorder.heard.empty());
        EXPECT_DOUBLE_EQ (recorder.heard.back().first, c.heardRate);
        EXPECT_DOUBLE_EQ (recorder.heard.back().second, c.base);
        // Latency is 48 only with at least one stage in linear-phase mode, and 0 otherwise.
        EXPECT_EQ (o.getLatency(), (c.stages > 0 && c.mode == 1) ? 48 : 0);
        o.removeListener (&recorder);
    }
}

TEST (MultiOverSampler, NewRateAloneDoesNotApplyTheMinimumRate)
{
    MultiOverSampler o (48);
    // At 8000 Hz the default minimum of 20000 needs factor 3, yet the new rate alone keeps factor
    // 1; the next parameter change applies it.
    o.setSampleRate (8000.0);
    EXPECT_EQ (o.getFactor(), 1);
    set (o.getTypeParameter(), 0.0);
    EXPECT_EQ (o.getFactor(), 3);
    EXPECT_EQ (o.getStageCount(), 1);
}

TEST (MultiOverSampler, ListenersAreToldWithoutHoldingTheBlockLock)
{
    // Asks, from another thread, whether a block could take the block lock while a listener is
    // being told: a listener building new filters must not hold up the blocks.
    struct BlockProbe : MultiOverSampler::Listener
    {
        explicit BlockProbe (MultiOverSampler& o) : oversampler (o) {}

        void sampleRateChanged (double, double) override
        {
            bool blockCouldRun = false;
            std::thread block ([this, &blockCouldRun]
            {
                // Tried from its own thread, so the result shows whether a block on another thread
                // could take the lock during the notification.
                if ((blockCouldRun = oversampler.getLock().tryEnter()))
                    oversampler.getLock().exit();
            });
            block.join();
            answers.push_back (blockCouldRun);
        }

        MultiOverSampler& oversampler;
        std::vector<bool> answers;
    };

    MultiOverSampler o (48);
    BlockProbe probe (o);
    o.addListener (&probe);
    o.setSampleRate (44100.0);
    set (o.getRatioParameter(), 2.0);
    o.notifyListeners();
    // Three answers are expected, all true.
    EXPECT_EQ (probe.answers, std::vector<bool> (3, true));
    o.removeListener (&probe);
}

TEST (MultiOverSampler, XmlRoundTripAndDefaults)
{
    MultiOverSampler saved (48);
    set (saved.getRatioParameter(), 3.0);
    set (saved.getTypeParameter(), 0.0);
    set (saved.getMinRateParameter(), 50000.0);

    juce::XmlElement parent ("parent");
    saved.addToXml (&parent, 1);
    auto* element = parent.getChildElement (0);
    ASSERT_TRUE (hasTagAndType (element, "multioversampler"));
    // Ratio and mode are stored as integer attributes.
    EXPECT_EQ (element->getIntAttribute ("ratio"), 3);
    EXPECT_EQ (element->getIntAttribute ("mode"), 0);

    MultiOverSampler restored (48);
    restored.restoreFromParent (&parent, 1, nullptr);
    EXPECT_EQ (restored.getStageCount(), 3);
    EXPECT_EQ (restored.getMode(), 0);
    EXPECT_DOUBLE_EQ (restored.getMinRateParameter().getValue(), 50000.0);
    EXPECT_EQ (restored.getId(), saved.getId());

    struct Case { const char* xml; int ratio; int mode; double minRate; };
    // Missing attributes give ratio 1, mode 1 and minimum 20000. Ratio 9 becomes the top option 6,
    // and −3 becomes 0. Mode −1 falls back to 1. A minimum of 0 or nan falls back to 20000.
    for (auto c : { Case { "<p><multioversampler/></p>", 1, 1, 20000.0 },
                    Case { "<p><multioversampler mode=\"-1\" minRate=\"0\" ratio=\"9\"/></p>", 6, 1, 20000.0 },
                    Case { "<p><multioversampler mode=\"0\" minRate=\"nan\" ratio=\"-3\"/></p>", 0, 0, 20000.0 } })
    {
        MultiOverSampler o (48);
        // Mode 0 is set first, so a restored 1 shows that restore wrote the mode, even for an
        // element with no mode attribute.
        set (o.getTypeParameter(), 0.0);
        auto xml = juce::parseXML (c.xml);
        o.restoreFromParent (xml.get(), 1, nullptr);
        EXPECT_EQ (o.getStageCount(), c.ratio) << c.xml;
        EXPECT_EQ (o.getMode(), c.mode) << c.xml;
        EXPECT_DOUBLE_EQ (o.getMinRateParameter().getValue(), c.minRate) << c.xml;
    }

    MultiOverSampler offline (48);
    // The type name "offline" turns the saved tag into offlinemultioversampler.
    offline.setTypeName ("offline");
    juce::XmlElement other ("parent");
    offline.addToXml (&other, 1);
    EXPECT_EQ (other.getChildElement (0)->getTagName(), "offlinemultioversampler");
}

TEST (MultiOverSampler, SettingsRowsShowSyncOnlyWhileLinkedToALivingOversampler)
{
    MultiOverSampler realtime (48), offline (48);
    auto& sync = offline.getSyncParameter();
    const std::vector<Parameter*> unlinked { &offline.getRatioParameter(), &offline.getTypeParameter(),
                                             &offline.getMinRateParameter() };
    EXPECT_EQ (test::rowParameters (offline.getPropertyComponents()), unlinked);

    // While linked, the sync row comes first, ahead of ratio, type and minimum rate.
    offline.linkTo (&realtime);
    auto linked = unlinked;
    linked.insert (linked.begin(), &sync);
    EXPECT_EQ (test::rowParameters (offline.getPropertyComponents()), linked);

    {
        MultiOverSampler gone (48);
        // Linked to an oversampler that is then destroyed, offline shows the unlinked rows again.
        offline.linkTo (&gone);
    }
    EXPECT_EQ (test::rowParameters (offline.getPropertyComponents()), unlinked);
}

TEST (MultiOverSamplerRenderer, AttachFollowsTheLinkWhileSynced)
{
    MultiOverSampler realtime (48), offline (48);
    offline.linkTo (&realtime);
    EXPECT_EQ (offline.getSyncParameter().getDisplayName(), "same as: Oversampler");

    MultiOverSampler::Renderer r (offline);
    EXPECT_EQ (r.getMaster(), &offline);
    // With sync on, attach hands the renderer the linked realtime oversampler as its master.
    set (offline.getSyncParameter(), 1.0);
    r.attach (&offline);
    EXPECT_EQ (r.getMaster(), &realtime);

    {
        MultiOverSampler gone (48);
        offline.linkTo (&gone);
    }
    r.attach (&offline); // a dead link counts as none
    EXPECT_EQ (r.getMaster(), &offline);
}

TEST (MultiOverSamplerRenderer, RoundTripsInBothModes)
{
    struct Case { int ratio; int mode; double minRate; int stages; int overFrames; };
    // overFrames is 256 × factor: ratio 1 gives 512, ratio 3 gives 2048, and a 96000 minimum at
    // 44100 Hz gives factor 3 and 768.
    for (auto c : { Case { 0, 1, 20000, 0, 256 }, Case { 1, 0, 20000, 1, 512 }, Case { 3, 0, 20000, 3, 2048 },
                    Case { 1, 1, 20000, 1, 512 }, Case { 0, 1, 96000, 1, 768 } })
    {
        SCOPED_TRACE (testing::Message() << "ratio " << c.ratio << " mode " << c.mode << " min " << c.minRate);
        MultiOverSampler o (48);
        MultiOverSampler::Renderer r (o);
        o.setSampleRate (44100.0);
        set (o.getRatioParameter(), c.ratio);
        set (o.getTypeParameter(), c.mode);
        set (o.getMinRateParameter(), c.minRate);
        o.updateOversampling();
        r.setMaximumBlockSize (256);
        EXPECT_EQ (r.getStageCount(), c.stages);

        if (c.mode == 1 && c.stages > 0)
        {
            // For factor 2 the kernel is 48·2 + 1 = 97 taps, 48 per phase.
            EXPECT_EQ (r.getFir().getKernelLength(), 48 * o.getFactor() + 1);
            EXPECT_EQ (r.getFir().getTapsPerPhase(), 48);
        }

        // The input holds base-rate frames only, as a caller's buffer does: no cascade grows it.
        AlignedBuffer base, over;
        for (int block = 0; block < 4; ++block)
        {
            base = constantFrames (256, 0.5, -0.25);
            const ScopedAllocationCounter allocations;
            r.upsample (base, over);
            ASSERT_EQ (over.size(), c.overFrames);
            // Resized to 256 before downsampling, so the output keeps the base frame count; only
            // the first block may allocate.
            base.setSize (256);
            r.downsample (over, base);
            ASSERT_EQ (base.size(), 256);
            if (block > 0) // the first block sizes the output
            {
                EXPECT_EQ (allocations.count(), 0u) << "block " << block;
            }
        }
        // After four blocks the filters have settled, and each channel's constant returns within
        // 1e-5.
        for (const auto& f : base) // settled: the constant comes back
        {
            EXPECT_NEAR (f.first(), 0.5, 1e-5);
            EXPECT_NEAR (f.second(), -0.25, 1e-5);
        }
    }
}

TEST (MultiOverSamplerRenderer, KernelCutOffStaysBelowTheBaseNyquist)
{
    // At 44100 and at 96000 Hz the cutoff is 43000. At 8000, 22050 and 32000 Hz, half the cutoff
    // stays below half the rate.
    EXPECT_DOUBLE_EQ (MultiOverSampler::Renderer::getKernelCutOff (44100.0), 43000.0);
    EXPECT_DOUBLE_EQ (MultiOverSampler::Renderer::getKernelCutOff (96000.0), 43000.0);
    for (double rate : { 8000.0, 22050.0, 32000.0 })
        EXPECT_LT (MultiOverSampler::Renderer::getKernelCutOff (rate) / 2.0, rate / 2.0);
}
} // namespace vesk
