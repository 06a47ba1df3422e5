/*
 * Each test writes a sample file into a temporary folder, prepares a Scratcher at a rate, loads
 * the file and moves the start marker, then inspects the window from copyWindow or the output of
 * renderBlock. The window is read only after the marker's message is delivered, since that message
 * is what refills it. The tests cover the window's length, position and fades, how channels reach
 * the two outputs, decoding a FLAC with small blocks, silence without a prepared rate or a sample,
 * the delay of the smoothing stages, and state saved to and restored from XML, including a state
 * that names a missing or unreadable sample.
 */
#include <gtest/gtest.h>

#include "instrument/AudioFixtures.h"
#include "framework/gui/AudioFormatManagerEx.h"
#include "instrument/engine/Scratcher.h"
#include "support/FlacStreams.h"

namespace vesk
{
using namespace vesk::testing;

namespace
{
// The frame registers the basic formats; these tests have no frame.
struct ScratcherTest : ::testing::Test
{
    void SetUp() override
    {
        registerFrameFormats();
    }
};

// A sample of constant channels (left 0.25, right -0.5 when stereo) of the given length.
juce::File writeConstantSample (const TempFolder& temp, int channels, int frames, double rate = 44100.0)
{
    // Cleared first so that any channel past the second stays at zero.
    juce::AudioBuffer<float> audio (channels, frames);
    audio.clear();
    for (int i = 0; i < frames; ++i)
    {
        audio.setSample (0, i, 0.25f);
        if (channels > 1)
            audio.setSample (1, i, -0.5f);
    }
    // The name depends only on the channel count, so a second call with the same count in one
    // folder writes over the first file.
    const auto file = temp.file ("constant" + juce::String (channels) + ".wav");
    // The 24-bit depth keeps 0.25 and -0.5 exact when read back, so the tests can compare with
    // equality.
    EXPECT_TRUE (writeAudioFile (file, audio, rate, 24));
    return file;
}

// Moves the start marker and delivers its change message, which refills the window.
void moveMarker (Scratcher& scratcher, double position)
{
    scratcher.getStartMarker().setPosition (true, position);
    scratcher.getStartMarker().dispatchPendingMessages();
}

int countLeadingZeros (const juce::AudioBuffer<float>& w)
{
    int n = 0;
    // Counts only leading zeros of the first channel; a window that is all zero returns its full
    // length.
    while (n < w.getNumSamples() && w.getSample (0, n) == 0.0f)
        ++n;
    return n;
}
} // namespace

TEST_F (ScratcherTest, WindowSpansTimeTimesRateCentredOnTheMarkerWithFades)
{
    TempFolder temp;
    Scratcher scratcher;
    scratcher.prepare (44100.0);
    // 6174 frames is 0.14 s at 44.1 kHz, the default time times the rate.
    EXPECT_EQ ((int) scratcher.getWindowLength(), 6174);

    const auto file = writeConstantSample (temp, 1, 44100);
    scratcher.loadFile (file);
    ASSERT_NE (scratcher.getPart().getPart(), nullptr);

    // Marker at 0.5: the whole window lies inside the sample, faded over 44 samples at each end.
    moveMarker (scratcher, 0.5);
    auto w = scratcher.copyWindow();
    ASSERT_EQ (w.getNumSamples(), 6174);
    EXPECT_EQ (w.getNumChannels(), 1);
    EXPECT_FLOAT_EQ (w.getSample (0, 0), 0.0f);
    // Index 22 is halfway through the 44-sample fade-in: 0.25 × 22 / 44 = 0.125.
    EXPECT_NEAR (w.getSample (0, 22), 0.125f, 1.0e-3f);
    EXPECT_FLOAT_EQ (w.getSample (0, 44), 0.25f);
    // Index 3087, trunc(6174 / 2), is the frame under the marker.
    EXPECT_FLOAT_EQ (w.getSample (0, 3087), 0.25f);
    // Index 6129 is the last one before the 44 samples of the fade-out.
    EXPECT_FLOAT_EQ (w.getSample (0, 6174 - 45), 0.25f);
    // The fade-out ends one step above zero: the last index holds 1 / 44 of the level.
    EXPECT_NEAR (w.getSample (0, 6173), 0.25f / 44.0f, 1.0e-3f);

    // Marker at the very start: trunc(W / 2) zeros, then the sample.
    moveMarker (scratcher, 0.0);
    w = scratcher.copyWindow();
    // The 3087 frames before the marker lie before the sample's start, so they are silent.
    EXPECT_EQ (countLeadingZeros (w), 3087);
    EXPECT_FLOAT_EQ (w.getSample (0, 3087), 0.25f);

    // Marker at the end: the back half is silent.
    moveMarker (scratcher, 1.0);
    w = scratcher.copyWindow();
    EXPECT_FLOAT_EQ (w.getSample (0, 3086), 0.25f);
    // With the marker on the end, the frame under it and every one after it lie past the last
    // frame.
    EXPECT_FLOAT_EQ (w.getSample (0, 3087), 0.0f);
}

TEST_F (ScratcherTest, LeftChannelFeedsTheFirstOutputAndMonoFeedsBoth)
{
    TempFolder temp;
    for (int channels : { 1, 2 })
    {
        Scratcher scratcher;
        scratcher.prepare (44100.0);
        scratcher.loadFile (writeConstantSample (temp, channels, 44100));
        moveMarker (scratcher, 0.5);
        scratcher.setPosition (0.5);

        std::vector<float> first (20000), second (20000);
        // Only the last of the 20,000 samples is checked, well past the mean delay of about 2345
        // samples that the default stages give below.
        scratcher.renderBlock (0, 20000, first.data(), second.data());
        EXPECT_NEAR (first.back(), 0.25f, 1.0e-4f) << channels;
        // A mono sample's single channel reaches the second output too, so it reads 0.25 rather
        // than silence.
        EXPECT_NEAR (second.back(), channels == 2 ? -0.5f : 0.25f, 1.0e-4f) << channels;
    }
}

// A FLAC of the encoder's fast levels, in blocks of 1,152 frames: wherever the start marker lies,
// the window holds the sample's frames around it.
TEST_F (ScratcherTest, TheWindowHoldsTheFramesAroundTheMarkerInAFlacOfAnyBlockSize)
{
    TempFolder temp;
    const int frames = 3 * 44100;
    const auto file = temp.file ("fast.flac");
    // Blocks of 1,152 frames cross the window's edges at positions that differ with each start.
    const auto bytes = flac_streams::encode (makeSignal (2, frames), 1152);
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
    const auto whole = readAudioFile (file);
    ASSERT_EQ (whole.getNumSamples(), frames);

    Scratcher scratcher;
    scratcher.prepare (44100.0);
    scratcher.loadFile (file);
    ASSERT_NE (scratcher.getPart().getPart(), nullptr);

    // Two fixed starts, then 40 starts spaced evenly from 0 to 0.975.
    std::vector<double> starts { 0.3902, 0.6341 };
    for (int k = 0; k < 40; ++k)
        starts.push_back (k / 40.0);

    int wrong = 0, silent = 0;
    for (const auto start : starts)
    {
        moveMarker (scratcher, start);
        const auto w = scratcher.copyWindow();
        ASSERT_EQ (w.getNumChannels(), 2);
        // The window is centred, so its first frame lies half a window before the marker's frame
        // in the part; at the sample's start this is negative.
        const int first = (int) scratcher.getStartMarker().getPositionInPart() - w.getNumSamples() / 2;
        const int fade = 44;
        bool same = true;
        // Only the frames between the fades are compared; any frame outside the file must be zero.
        for (int c = 0; c < 2; ++c)
            for (int i = fade; i < w.getNumSamples() - fade; ++i)
                same = same && w.getSample (c, i) == (first + i >= 0 && first + i < frames ? whole.getSample (c, first + i) : 0.0f);
        wrong += same ? 0 : 1;
        // Silent windows are counted only for the failure message.
        silent += w.getMagnitude (0, w.getNumSamples()) == 0.0f ? 1 : 0;
    }
    EXPECT_EQ (wrong, 0) << wrong << " of " << starts.size() << " windows differ from the sample, " << silent << " of them silent";
}

namespace
{
// Silence is every sample at 0, of either sign.
float largestMagnitude (std::vector<float>& samples)
{
    float* data = samples.data();
    // The buffer refers to the vector's storage through the pointer, and getMagnitude takes
    // absolute values, so -0 counts as silence.
    return juce::AudioBuffer<float> (&data, 1, (int) samples.size()).getMagnitude (0, (int) samples.size());
}
} // namespace

TEST_F (ScratcherTest, SilentWithoutDataAndWithoutAWindow)
{
    // Never prepared, so it has no rate and no window at all.
    Scratcher unprepared;
    std::vector<float> first (64, 1.0f), second (64, 1.0f);
    unprepared.setPosition (0.5);
    unprepared.renderBlock (0, 64, first.data(), second.data());
    EXPECT_EQ (largestMagnitude (first), 0.0f);
    EXPECT_EQ (largestMagnitude (second), 0.0f);

    // Prepared but given no file, so it has a window and no data.
    Scratcher noData;
    noData.prepare (48000.0);
    std::fill (first.begin(), first.end(), 1.0f);
    noData.renderBlock (0, 64, first.data(), second.data());
    EXPECT_EQ (largestMagnitude (first), 0.0f);
}

TEST_F (ScratcherTest, EachMovingStageDelaysAStepByAbout293Samples)
{
    // A ramp sample read without fades (rate below 1 kHz) turns the read position into the output:
    // window value i / 1000 at index i, so output = (position + 1) / 1000.
    TempFolder temp;
    const int frames = 999;
    juce::AudioBuffer<float> ramp (1, 4 * frames);
    for (int i = 0; i < ramp.getNumSamples(); ++i)
        ramp.setSample (0, i, (float) ((i % 4000) - 3 * frames / 2 + frames / 2) / 1000.0f);
    const auto file = temp.file ("ramp.wav");
    // A 32-bit depth keeps the ramp's steps exact.
    ASSERT_TRUE (writeAudioFile (file, ramp, 999.0, 32));

    // Stages to set (0: the engine's own nine) and the mean delay of the step response: every
    // stage but the first delays by speed / (1 - speed), 293.1 samples; at most 33 are kept.
    const std::pair<int, double> cases[] = { { 0, 2345.0 }, { -1, 0.0 }, { 1, 0.0 }, { 2, 293.1 }, { 33, 9379.8 }, { 100, 9379.8 } };
    for (const auto& [stages, expectedDelay] : cases)
    {
        Scratcher scratcher;
        if (stages != 0)
            scratcher.setNumStages (stages);
        // A time of 1 s at a rate of 999 makes the window exactly the 999 frames checked below.
        scratcher.getTime().setValue (nullptr, false, 1.0);
        scratcher.prepare (999.0);
        scratcher.loadFile (file);
        moveMarker (scratcher, 0.5);
        const auto w = scratcher.copyWindow();
        ASSERT_EQ (w.getNumSamples(), frames);

        const double target = 500.0;
        // The position is a fraction of the window, so target / 999 aims at window index 500. The
        // tiny offset keeps it from rounding past that index.
        scratcher.setPosition ((target - 1.0e-6) / scratcher.getWindowLength());
        const int n = 40000;
        std::vector<float> first ((size_t) n), second ((size_t) n);
        scratcher.renderBlock (0, n, first.data(), second.data());

        // Mean delay of the step response: the sum of (1 - p[n] / target).
        const double base = w.getSample (0, 0);
        double delay = 0.0;
        for (int i = 0; i < n; ++i)
        {
            // Undoes the ramp: the distance above the window's first value, times 1000, less one.
            const double position = (first[(size_t) i] - base) * 1000.0 - 1.0;
            // For a step from zero to the target, summing the shortfall 1 - p / target over time
            // gives the mean delay in samples.
            delay += 1.0 - position / target;
        }
        EXPECT_NEAR (delay, expectedDelay, 5.0) << stages << " stages";
    }
}

TEST_F (ScratcherTest, XmlHoldsTimeStartSpeedAndTheSampleAndRestoresThem)
{
    TempFolder temp;
    const auto file = writeConstantSample (temp, 2, 44100);

    Scratcher original;
    // Never prepared: saving and restoring don't need a rate.
    original.loadFile (file);
    original.getTime().setValue (nullptr, false, 0.25);
    original.getStartMarker().setPosition (true, 0.75);

    juce::XmlElement parent ("root");
    original.addToXml (&parent, 0);
    auto* own = parent.getChildByName ("scratcherscratcher");
    ASSERT_NE (own, nullptr);
    EXPECT_EQ (own->getStringAttribute ("type"), "scratcher");
    EXPECT_EQ (own->getDoubleAttribute ("startpos"), 0.75);
    // The speed is written with 20 significant digits, the double nearest 0.9966, so it reads back
    // exactly.
    EXPECT_EQ (own->getStringAttribute ("speed"), "0.99660000000000004139");
    ASSERT_EQ (own->getNumChildElements(), 2);
    EXPECT_EQ (own->getChildElement (0)->getTagName(), "timeparameter");
    EXPECT_EQ (own->getChildElement (1)->getTagName(), "audioloop");

    Scratcher copy;
    copy.restoreFromParent (&parent, 0, nullptr);
    EXPECT_EQ (copy.getId(), original.getId());
    EXPECT_EQ (copy.getTime().getValue(), 0.25);
    EXPECT_EQ (copy.getStartMarker().getPosition(), 0.75);
    EXPECT_EQ (copy.getSpeed(), 0.9966);
    ASSERT_NE (copy.getPart().getPart(), nullptr);
    // Restoring the same path gives the same part object, not a second copy.
    EXPECT_EQ (copy.getPart().getPart(), original.getPart().getPart());

    // Speed: missing reads as 0 (no smoothing); 1 or more would freeze the stages.
    const std::pair<const char*, double> speeds[] = { { nullptr, 0.0 }, { "1.5", std::nextafter (1.0, 0.0) }, { "-2", 0.0 } };
    for (auto [text, expected] : speeds)
    {
        own->removeAttribute ("speed");
        if (text != nullptr)
            own->setAttribute ("speed", text);
        // Each restore reads the speed again from the edited element of the same parent.
        copy.restoreFromParent (&parent, 0, nullptr);
        EXPECT_EQ (copy.getSpeed(), expected) << (text != nullptr ? text : "missing");
    }
}

TEST_F (ScratcherTest, ARestoredStatePlaysTheSampleItNamesAndNothingUntilThatIsFound)
{
    TempFolder temp;
    const auto playing = writeConstantSample (temp, 2, 44100);
    const auto halfFloat = temp.file ("halffloat.wav");
    ASSERT_TRUE (writeRawWav (halfFloat, makeSignal (2, 44100), false));
    // In the WAV header, format 3 is IEEE float; at 16 bits it is a half-float file that no reader
    // takes.
    ASSERT_TRUE (setWavSampleFormat (halfFloat, 3, 16));

    // The sample a state names: not there yet (it turns up later), or one nothing reads.
    const std::pair<const char*, juce::File> named[] = { { "missing", temp.file ("later.wav") }, { "refused", halfFloat } };

    for (const auto& [what, file] : named)
    {
        SCOPED_TRACE (what);
        Scratcher engine;
        engine.prepare (44100.0);
        engine.loadFile (playing);
        moveMarker (engine, 0.5);
        ASSERT_GT (engine.copyWindow().getMagnitude (0, engine.copyWindow().getNumSamples()), 0.0f);

        juce::XmlElement parent ("root");
        engine.addToXml (&parent, 0);
        auto* client = parent.getChildByName ("scratcherscratcher")->getChildByName ("audioloop")->getChildByName ("audiodataclient");
        client->setAttribute ("path", file.getFullPathName());
        // The digest is blanked so that none from the playing sample stays in the edited state.
        client->setAttribute ("md5", "");
        engine.restoreFromParent (&parent, 0, nullptr);

        // The restore drops the part that was playing instead of keeping it.
        EXPECT_EQ (engine.getPart().getPart(), nullptr);
        const auto window = engine.copyWindow();
        EXPECT_EQ (window.getMagnitude (0, window.getNumSamples()), 0.0f);
        std::vector<float> first (256, 1.0f), second (256, 1.0f);
        engine.setPosition (0.5);
        engine.renderBlock (0, 256, first.data(), second.data());
        EXPECT_EQ (largestMagnitude (first), 0.0f);
        EXPECT_EQ (largestMagnitude (second), 0.0f);

        juce::XmlElement saved ("root");
        engine.addToXml (&saved, 0);
        // The saved state still names the file the restored state named, so saving while nothing
        // plays keeps that path.
        EXPECT_EQ (saved.getChildByName ("scratcherscratcher")->getChildByName ("audioloop")->getChildByName ("audiodataclient")
                       ->getStringAttribute ("path"),
                   file.getFullPathName());

        // The missing one turns up and the search hands it over: it plays.
        if (! file.existsAsFile())
        {
            ASSERT_TRUE (writeAudioFile (file, makeSignal (1, 44100)));
            // The engine's part accepts the file that now exists at the path it was waiting for,
            // and receiving it loads the sample and refills the window.
            ASSERT_TRUE (engine.getPart().canReceive (file));
            engine.getPart().receive (file);
            ASSERT_NE (engine.getPart().getPart(), nullptr);
            EXPECT_GT (engine.copyWindow().getMagnitude (0, engine.copyWindow().getNumSamples()), 0.0f);
        }
    }
}
} // namespace vesk
