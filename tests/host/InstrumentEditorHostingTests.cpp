#include "HostWindow.h"
#include "HostedPlugin.h"
#include "HostedState.h"
#include "InstrumentSignals.h"

#include "tests/support/HostDisplayRecorder.h"
#include "tests/support/WindowSystem.h"

#include <pluginterfaces/vst2.x/aeffectx.h>

#include <algorithm>

using namespace instrument_signals;
using vesk::test::pumpUntil;

namespace
{
// The colours the instrument's editor draws its start marker and its waveform in.
const juce::Colour markerColour (108, 150, 196);

bool isWaveformColour (juce::Colour c)
{
    return c.getRed() == c.getGreen() && c.getGreen() == c.getBlue() && c.getRed() >= 180;
}

// The column where the start marker's line runs (the one with most pixels of its colour), with
// the middle of that run; x -1 when there is no such line.
juce::Point<int> findMarkerLine (const juce::Image& shot)
{
    int bestX = -1, bestCount = 0, bestMiddle = 0;
    for (int x = 0; x < shot.getWidth(); ++x)
    {
        int count = 0, first = -1, last = -1;
        for (int y = 0; y < shot.getHeight(); ++y)
            if (shot.getPixelAt (x, y).withAlpha (1.0f) == markerColour)
            {
                ++count;
                first = first < 0 ? y : first;
                last = y;
            }

        if (count > bestCount)
        {
            bestX = x;
            bestCount = count;
            bestMiddle = (first + last) / 2;
        }
    }
    return bestCount > 100 ? juce::Point<int> (bestX, bestMiddle) : juce::Point<int> (-1, 0);
}

int countWaveformPixels (const juce::Image& shot)
{
    int n = 0;
    for (int y = 0; y < shot.getHeight(); ++y)
        for (int x = 0; x < shot.getWidth(); ++x)
            n += isWaveformColour (shot.getPixelAt (x, y)) ? 1 : 0;
    return n;
}

double startPositionIn (const juce::MemoryBlock& saved)
{
    if (auto state = hosted_state::instrumentState (saved))
        if (auto* engine = hosted_state::engineElements (*state).getFirst())
            return engine->getDoubleAttribute ("startpos", -1.0);
    return -1.0;
}

double timeIn (const juce::MemoryBlock& saved)
{
    if (auto state = hosted_state::instrumentState (saved))
        if (auto* engine = hosted_state::engineElements (*state).getFirst())
            if (auto* time = engine->getChildByName ("timeparameter"))
                return time->getDoubleAttribute ("value", -1.0);
    return -1.0;
}

class InstrumentEditorHosting : public testing::TestWithParam<HostedFormat>
{
protected:
    void SetUp() override
    {
        if (! vesk::test::hasDisplay())
            GTEST_SKIP() << "the editor needs a display";

        folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("quelix-editor-" + juce::Uuid().toString());
        ASSERT_TRUE (folder.createDirectory());
        sampleFile = folder.getChildFile ("shown.wav");
        sample = makeSample (66150);
        writeWav (sampleFile, sample);
    }

    void TearDown() override { folder.deleteRecursively(); }

    static constexpr double rate = 44100.0;
    const double startPosition = 0.25;
    const double timeSeconds = 0.25;
    const double speed = 0.9921875;

    juce::File folder, sampleFile;
    Sample sample;
};

TEST_P (InstrumentEditorHosting, ShowsTheSampleAndDraggingTheStartMarkerMovesWhatPlays)
{
    HostedPlugin host (GetParam());
    ASSERT_TRUE (host.found());
    auto instance = host.createInstance (rate, 512);
    ASSERT_NE (instance, nullptr) << host.lastError;

    // A state naming the generated sample, the start marker a quarter in.
    const auto fresh = saveOf (*instance);
    auto xml = hosted_state::instrumentState (fresh);
    ASSERT_NE (xml, nullptr);
    hosted_state::setEngine (*xml, { sampleFile, md5Of (sampleFile), startPosition, timeSeconds, speed });
    const auto state = hosted_state::withInstrumentState (fresh, *xml);
    instance->setStateInformation (state.getData(), (int) state.getSize());
    instance->prepareToPlay (rate, 512);

    HostWindow window;
    auto editor = window.open (*instance);
    ASSERT_NE (editor, nullptr);
    // The overview is computed and drawn once the waveform shows.
    juce::Image shot;
    pumpUntil ([&] {
        screenshot (*editor, juce::String ("hosted-instrument-editor-") + GetParam().name, &shot);
        return shot.isValid() && countWaveformPixels (shot) > shot.getWidth() * 40;
    });
    EXPECT_GT (screenshot (*editor, juce::String ("hosted-instrument-editor-") + GetParam().name, &shot), 4);
    ASSERT_TRUE (shot.isValid());
    EXPECT_GT (countWaveformPixels (shot), shot.getWidth() * 40) << "the waveform area is blank";

    const auto marker = findMarkerLine (shot);
    ASSERT_GE (marker.x, 0) << "no start marker on screen";
    EXPECT_NEAR (marker.x, 0.25 * shot.getWidth(), 0.02 * shot.getWidth());

    // Drag the marker 200 pixels to the right with the real pointer.
    const auto origin = editor->getScreenPosition();
    const auto from = origin + marker + juce::Point<int> (3, 0);
    ASSERT_TRUE (xscreen::dragPointer (from.x, from.y, from.x + 200, from.y, 20, [] { pumpUntil ([] { return false; }, 15); }));
    pumpUntil ([] { return false; }, 300);

    const auto moved = startPositionIn (saveOf (*instance));
    EXPECT_NEAR (moved, startPosition + 200.0 / shot.getWidth(), 0.02) << "startpos after the drag";
    screenshot (*editor, juce::String ("hosted-instrument-editor-dragged-") + GetParam().name);

    // What plays is the window at the new position.
    const auto steps = controllerSweep();
    const auto played = render (*instance, steps);
    const auto expected = renderReference (sample, { moved, timeSeconds, speed, rate }, steps);
    ASSERT_GT (peak (expected), 0.05f);
    expectSameOutput (played, expected, 1.0e-4f);

    const auto before = renderReference (sample, { startPosition, timeSeconds, speed, rate }, steps);
    float difference = 0.0f;
    for (size_t i = 0; i < before.first.size() && i < played.first.size(); ++i)
        difference = std::max (difference, std::abs (before.first[i] - played.first[i]));
    EXPECT_GT (difference, 0.05f) << "the sound did not change";

    window.close (editor);
    instance->releaseResources();
}

// An edit in the editor reaches the host as each format carries a change of state: VST3 as the
// component handler's setDirty, which JUCE's host reports as a change that is not a parameter;
// VST2 as audioMasterUpdateDisplay, which JUCE's host reports as changed program and parameter
// information (the only "look again" VST 2.4 can tell a host).
bool reportsStateChange (const HostedFormat& format, const juce::AudioProcessorListener::ChangeDetails& details)
{
    if (juce::String (format.name) == "VST3")
        return details.nonParameterStateChanged;
    return details.programChanged && details.parameterInfoChanged;
}

// The edit is the mouse wheel over the "time" slider, which runs along the bottom of the
// content, right above the one-row help bar.
TEST_P (InstrumentEditorHosting, AnEditInTheEditorTellsTheHostTheStateChanged)
{
    HostedPlugin host (GetParam());
    ASSERT_TRUE (host.found());
    auto instance = host.createInstance (rate, 512);
    ASSERT_NE (instance, nullptr) << host.lastError;

    HostDisplayRecorder recorder;
    instance->addListener (&recorder);
    const auto stateChanges = [&] {
        return std::count_if (recorder.changes.begin(), recorder.changes.end(),
                              [&] (const auto& details) { return reportsStateChange (GetParam(), details); });
    };

    // The host hands the instrument its saved state back, as when it opens a project.
    const auto saved = saveOf (*instance);
    instance->setStateInformation (saved.getData(), (int) saved.getSize());
    instance->prepareToPlay (rate, 512);

    HostWindow window;
    auto editor = window.open (*instance);
    ASSERT_NE (editor, nullptr);
    // The window has drawn (open waits for it); what the opening posted is delivered now.
    vesk::test::pumpPending();
    EXPECT_EQ (stateChanges(), 0) << "restoring a state and opening the editor are no edits";
    // JUCE's VST3 host reports its controller's parameters as it restores them; only the edit counts.
    recorder.parameterChanges = 0;

    const double timeBefore = timeIn (saveOf (*instance));
    const auto slider = editor->getScreenPosition() + juce::Point<int> (editor->getWidth() / 2, editor->getHeight() - 18 - 9);
    ASSERT_TRUE (xscreen::scrollPointer (slider.x, slider.y, 2, [] { pumpUntil ([] { return false; }, 50); }));
    EXPECT_TRUE (pumpUntil ([&] { return timeIn (saveOf (*instance)) > timeBefore; })) << "the wheel did not change the time";
    ASSERT_TRUE (pumpUntil ([&] { return stateChanges() > 0; })) << "the host was not told of the edit";
    EXPECT_EQ (recorder.parameterChanges, 0);

    // JUCE's host here reads the VST2 call with the same header the plug-in makes it with; other
    // hosts know it only by the interface's own number.
    EXPECT_EQ ((int) audioMasterUpdateDisplay, 42);

    window.close (editor);
    instance->removeListener (&recorder);
    instance->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Formats, InstrumentEditorHosting, testing::ValuesIn (hostedFormats()), hostedFormatName);
} // namespace
