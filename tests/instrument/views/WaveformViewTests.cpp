#include "framework/gui/FrubelLook.h"
#include "instrument/AudioFixtures.h"
#include "instrument/sample/AudioDataOverviewImage.h"
#include "instrument/sample/AudioDataPart.h"
#include "instrument/sample/AudioPart.h"
#include "instrument/views/AudioLoopGUI.h"
#include "tests/instrument/views/ViewTestSupport.h"
#include "tests/support/TestOutput.h"

#include <gtest/gtest.h>

namespace vesk
{
namespace
{
using namespace vesk::testing;

constexpr int blocks = 100; // of the overview's 256 frames each

// A sample whose data part reports a fixed share loaded.
struct PartlyLoadedPart : AudioDataPart
{
    using AudioDataPart::AudioDataPart;
    double getProgress() override { return 0.4; }
};

struct PartlyLoadedSample : AudioPart
{
    PartlyLoadedSample() : AudioPart (true) {}
    Resource* createResource() override { return new PartlyLoadedPart (getPath()); }
};

struct WaveformView : ::testing::Test
{
    WaveformView() { registerFrameFormats(); }

    // Two channels of 100 blocks: channel 0 full-scale in blocks 15 to 19 only, channel 1
    // full-scale in blocks 15 to 24 only; silence elsewhere.
    juce::File writeMarkedSample (const juce::String& name)
    {
        juce::AudioBuffer<float> audio (2, blocks * 256);
        audio.clear();
        for (int i = 15 * 256; i < 25 * 256; ++i)
        {
            const auto v = (i & 1) ? 0.9f : -0.9f;
            audio.setSample (1, i, v);
            if (i < 20 * 256)
                audio.setSample (0, i, v);
        }

        const auto file = temp.file (name);
        writeAudioFile (file, audio);
        return file;
    }

    // Loads the file and waits for its overview. (Not for its loading: a part that never
    // finishes would keep a waiting load from returning.)
    AudioDataOverviewImage* load (AudioPart& sample, const juce::File& file)
    {
        if (! sample.setFile (file, true, false) || sample.getPart() == nullptr)
            return nullptr;

        auto* overview = sample.getPart()->getOverview();
        if (overview != nullptr)
            waitForOverview (*overview);
        return overview;
    }

    static int drawn (const juce::Image& image, juce::Rectangle<int> area)
    {
        return test::countPixelsNotOf (image, area, colourBaseDark);
    }

    TempFolder temp;
};

TEST_F (WaveformView, RendersOnlyTheVisibleSliceWithOneBandPerChannel)
{
    AudioPart sample (true);
    auto* overview = load (sample, writeMarkedSample ("marked.wav"));
    ASSERT_NE (overview, nullptr);
    ASSERT_TRUE (overview->isComplete());

    // A 2000-pixel view scrolled so that x 300 to 500 shows in a 200-pixel viewport.
    juce::Component viewport;
    viewport.setBounds (0, 0, 200, 100);
    AudioLoopGUI view (overview);
    viewport.addAndMakeVisible (view);
    view.setBounds (-300, 0, 2000, 100);
    EXPECT_EQ (view.getVisibleArea(), juce::Rectangle<int> (300, 0, 200, 100));

    const auto shown = test::snapshot (viewport);
    test::writePng (shown, "waveform-visible-slice");
    const auto& image = view.getImage();
    ASSERT_EQ (image.getBounds(), juce::Rectangle<int> (0, 0, 200, 100));

    // Fractions 0.15 to 0.25: channel 0 is loud in the left half only, channel 1 throughout.
    EXPECT_GT (drawn (image, { 0, 10, 90, 40 }), 90 * 30) << "channel 0, first half";
    EXPECT_EQ (drawn (image, { 110, 10, 90, 40 }), 0) << "channel 0, second half";
    EXPECT_GT (drawn (image, { 0, 50, 200, 40 }), 200 * 30) << "channel 1";
    // Bands of 40 pixels at y 10 and 50: a full-scale signal (0.9) reaches to 2 pixels from
    // its band's edges, and the 10-pixel margins stay empty.
    juce::Array<int> rowsDrawn;
    for (int y = 0; y < 100; ++y)
        if (drawn (image, { 0, y, 200, 1 }) > 0)
            rowsDrawn.add (y);
    ASSERT_FALSE (rowsDrawn.isEmpty());
    EXPECT_EQ (rowsDrawn.getFirst(), 12);
    EXPECT_EQ (rowsDrawn.getLast(), 87);
    EXPECT_FALSE (rowsDrawn.contains (49) || rowsDrawn.contains (50)) << "between the bands";
    EXPECT_TRUE (rowsDrawn.contains (52));

    // What the viewport shows is that image.
    EXPECT_EQ (shown.getPixelAt (50, 30), image.getPixelAt (50, 30));
    EXPECT_EQ (shown.getPixelAt (150, 30), image.getPixelAt (150, 30));

    // Scrolled out of sight, nothing new is rendered and the last image stays.
    view.setTopLeftPosition (-3000, 0);
    EXPECT_TRUE (view.getVisibleArea().isEmpty());
    test::snapshot (viewport);
    EXPECT_EQ (view.getImage().getBounds(), juce::Rectangle<int> (0, 0, 200, 100));
}

TEST_F (WaveformView, VeilsThePartNotYetLoaded)
{
    PartlyLoadedSample sample;
    auto* overview = load (sample, writeMarkedSample ("partly.wav"));
    ASSERT_NE (overview, nullptr);
    ASSERT_NE (dynamic_cast<PartlyLoadedPart*> (sample.getPart()), nullptr);

    AudioLoopGUI view (overview);
    view.setBounds (0, 0, 1000, 100);
    const auto image = test::snapshot (view);
    test::writePng (image, "waveform-loading-veil");

    const auto veiled = colourBaseDark.overlaidWith (colourHighlight.withAlpha (0.3f));
    for (int x : { 0, 399 })
        EXPECT_EQ (image.getPixelAt (x, 5), colourBaseDark) << x;
    for (int x : { 400, 999 })
    {
        const auto c = image.getPixelAt (x, 5);
        EXPECT_NEAR (c.getRed(), veiled.getRed(), 1) << x;
        EXPECT_NEAR (c.getBlue(), veiled.getBlue(), 1) << x;
    }
}

TEST_F (WaveformView, ShowsATextWithoutASampleAndPollsOnlyWhileLoading)
{
    AudioLoopGUI view (nullptr);
    view.setBounds (0, 0, 400, 60);
    const auto image = test::snapshot (view, colourBaseDark);
    test::writePng (image, "waveform-no-sample");
    EXPECT_GT (test::countPixelsNotOf (image, image.getBounds(), colourBaseDark), 0) << "the text";
    EXPECT_FALSE (view.isTimerRunning());

    // An overview that is complete, of a file fully opened, needs no polling.
    AudioPart sample (true);
    auto* overview = load (sample, writeMarkedSample ("polled.wav"));
    ASSERT_NE (overview, nullptr);
    view.setOverview (overview);
    EXPECT_FALSE (view.isTimerRunning()) << "complete and opened: nothing to poll";

    view.setOverview (nullptr);
    EXPECT_EQ (view.getOverview(), nullptr);
}
} // namespace
} // namespace vesk
