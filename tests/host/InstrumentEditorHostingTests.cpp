#include "HostEars.h"
#include "HostWindow.h"
#include "HostedPlugin.h"
#include "HostedState.h"
#include "InstrumentSignals.h"

#include "tests/frame/TemporaryHome.h"
#include "tests/support/HostileXml.h"
#include "tests/support/WantSkips.h"
#include "tests/support/WindowSystem.h"

#include <pluginterfaces/vst2.x/aeffectx.h>

#include <algorithm>
#include <cstdlib>
#include <tuple>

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
            QUELIX_SKIP_WITHOUT_DISPLAY() << "the editor needs a display";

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

    // What the host would save of the instance with the generated sample in it, the start
    // marker a quarter in; empty when the instance's state can't be read. freshState, when
    // given, gets the instance's own state as it was.
    juce::MemoryBlock stateWithTheSample (juce::AudioPluginInstance& instance, std::unique_ptr<juce::XmlElement>* freshState = nullptr)
    {
        const auto fresh = saveOf (instance);
        auto xml = hosted_state::instrumentState (fresh);
        if (xml == nullptr)
            return {};
        if (freshState != nullptr)
            *freshState = std::make_unique<juce::XmlElement> (*xml);
        hosted_state::setEngine (*xml, { sampleFile, md5Of (sampleFile), startPosition, timeSeconds, speed });
        return hosted_state::withInstrumentState (fresh, *xml);
    }

    // Two presets "a" and "b" in the user's preset folder, each of a sample of its own and other
    // settings, made from the preset of a fresh state; textOf writes each file's text (by default
    // JUCE's writer).
    void writePresets (const juce::File& presets, const juce::XmlElement& freshState,
                       const std::function<juce::String (const juce::XmlElement&)>& textOf = nullptr)
    {
        auto* freshList = freshState.getChildByName ("presetlistbase");
        auto* freshPreset = freshList != nullptr ? freshList->getChildByName ("preset") : nullptr;
        ASSERT_NE (freshPreset, nullptr);
        for (auto [name, variant, position, time] : { std::tuple ("a", 1, 0.5, 0.4), std::tuple ("b", 2, 0.75, 0.6) })
        {
            const auto file = folder.getChildFile (juce::String (name) + ".wav");
            writeWav (file, makeSample (44100, variant));
            juce::XmlElement preset (*freshPreset);
            preset.setAttribute ("name", name);
            hosted_state::setEngine (preset, { file, md5Of (file), position, time, speed });
            const auto target = presets.getChildFile (juce::String (name) + ".xml");
            ASSERT_TRUE (textOf ? target.replaceWithText (textOf (preset)) : preset.writeTo (target));
        }
    }

    // A person's choice of the first preset of the "user" sub-menu: the preset bar's name (at nameX
    // in the toolbar of the editor at origin) opens the menu, "user" (below "factory") its sub-menu.
    static void chooseFirstUserPreset (juce::Point<int> origin, int nameX, const std::function<void()>& settle)
    {
        ASSERT_TRUE (xscreen::clickPointer (origin.x + nameX, origin.y + 9, settle));
        std::vector<xscreen::Area> menus;
        ASSERT_TRUE (pumpUntil ([&] { return (menus = xscreen::windowsNamed ("menu")).size() == 1; })) << "no preset menu";
        const auto menu = menus.front();
        const int userY = menu.y + menu.height * 3 / 4;
        ASSERT_TRUE (xscreen::movePointer (menu.x + menu.width / 2, userY, settle));
        ASSERT_TRUE (pumpUntil ([&] { return (menus = xscreen::windowsNamed ("menu")).size() == 2; })) << "no sub-menu of user presets";
        const auto sub = menus.back();
        ASSERT_TRUE (xscreen::movePointer (sub.x + sub.width / 2, userY, settle));
        // A menu takes no click in the first quarter second it shows; a person is slower anyway.
        pumpUntil ([] { return false; }, 300);
        ASSERT_TRUE (xscreen::clickPointer (sub.x + sub.width / 2, sub.y + sub.height / 4, settle));
    }

    juce::File folder, sampleFile;
    Sample sample;
};

TEST_P (InstrumentEditorHosting, ShowsTheSampleAndDraggingTheStartMarkerMovesWhatPlays)
{
    HostedPlugin host (GetParam());
    ASSERT_TRUE (host.found());
    auto instance = host.createInstance (rate, 512);
    ASSERT_NE (instance, nullptr) << host.lastError;

    const auto state = stateWithTheSample (*instance);
    ASSERT_GT (state.getSize(), 0u);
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

    // Drag the marker 200 pixels to the right with the real pointer: the host hears of it,
    // though the history does not record it.
    HostEars ears (*instance, GetParam());
    const auto origin = editor->getScreenPosition();
    const auto from = origin + marker + juce::Point<int> (3, 0);
    ASSERT_TRUE (xscreen::dragPointer (from.x, from.y, from.x + 200, from.y, 20, [] { pumpUntil ([] { return false; }, 15); }));
    pumpUntil ([] { return false; }, 300);

    const auto moved = startPositionIn (saveOf (*instance));
    EXPECT_NEAR (moved, startPosition + 200.0 / shot.getWidth(), 0.02) << "startpos after the drag";
    EXPECT_TRUE (pumpUntil ([&] { return ears.stateChanges() > 0; })) << "the host was not told of the drag";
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

// The edits are a click on the power button at the toolbar's left end, which changes the saved
// state ("bypassed") without a step in the history, and the mouse wheel over the "time" slider,
// which runs along the bottom of the content, right above the one-row help bar.
TEST_P (InstrumentEditorHosting, AnEditInTheEditorTellsTheHostTheStateChanged)
{
    HostedPlugin host (GetParam());
    ASSERT_TRUE (host.found());
    auto instance = host.createInstance (rate, 512);
    ASSERT_NE (instance, nullptr) << host.lastError;

    HostEars recorder (*instance, GetParam());
    const auto stateChanges = [&] { return recorder.stateChanges(); };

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

    const auto bypassed = [&] {
        auto state = hosted_state::instrumentState (saveOf (*instance));
        return state != nullptr && state->getBoolAttribute ("bypassed");
    };
    ASSERT_FALSE (bypassed());
    const auto power = editor->getScreenPosition() + juce::Point<int> (9, 9);
    ASSERT_TRUE (xscreen::clickPointer (power.x, power.y, [] { pumpUntil ([] { return false; }, 50); }));
    EXPECT_TRUE (pumpUntil (bypassed)) << "the power button did not bypass";
    ASSERT_TRUE (pumpUntil ([&] { return stateChanges() > 0; })) << "the host was not told of the bypass";
    EXPECT_EQ (stateChanges(), 1);

    const double timeBefore = timeIn (saveOf (*instance));
    const auto slider = editor->getScreenPosition() + juce::Point<int> (editor->getWidth() / 2, editor->getHeight() - 18 - 9);
    ASSERT_TRUE (xscreen::scrollPointer (slider.x, slider.y, 2, [] { pumpUntil ([] { return false; }, 50); }));
    EXPECT_TRUE (pumpUntil ([&] { return timeIn (saveOf (*instance)) > timeBefore; })) << "the wheel did not change the time";
    ASSERT_TRUE (pumpUntil ([&] { return stateChanges() > 1; })) << "the host was not told of the edit";
    EXPECT_EQ (recorder.parameterChanges, 0);

    // JUCE's host here reads the VST2 call with the same header the plug-in makes it with; other
    // hosts know it only by the interface's own number.
    EXPECT_EQ ((int) audioMasterUpdateDisplay, 42);

    window.close (editor);
    instance->releaseResources();
}

// The sample a saved state names, how it is played, and the current preset's name.
juce::String engineOf (const juce::MemoryBlock& saved)
{
    auto state = hosted_state::instrumentState (saved);
    if (state == nullptr)
        return "no state";

    auto* list = state->getChildByName ("presetlistbase");
    auto* preset = list != nullptr ? list->getChildByName ("preset") : nullptr;
    auto engines = hosted_state::engineElements (*state);
    if (preset == nullptr || engines.isEmpty())
        return "no preset";

    auto* engine = engines.getFirst();
    auto* time = engine->getChildByName ("timeparameter");
    auto* loop = engine->getChildByName ("audioloop");
    auto* client = loop != nullptr ? loop->getChildByName ("audiodataclient") : nullptr;
    return preset->getStringAttribute ("name") + ": " + (client != nullptr ? client->getStringAttribute ("path") : "no sample")
         + " startpos " + engine->getStringAttribute ("startpos") + " time "
         + (time != nullptr ? time->getStringAttribute ("value") : "none");
}

// Choosing a preset from the menu, next and previous: each is one undo step whose undo brings
// back the sample and the settings from before it, and whose redo brings the preset back; all
// three show the same name on the undo button. The presets are in the user's folder of a home
// of the test's own.
TEST_P (InstrumentEditorHosting, EachPresetStepIsOneUndoStep)
{
    TemporaryHome home;
    const auto presets = home.getFolder().getChildFile (".config/Vesk/Quelix/presets");
    ASSERT_TRUE (presets.createDirectory());

    HostedPlugin host (GetParam());
    ASSERT_TRUE (host.found());
    auto instance = host.createInstance (rate, 512);
    ASSERT_NE (instance, nullptr) << host.lastError;

    // Two presets of other samples and settings, and a state of a third.
    std::unique_ptr<juce::XmlElement> fresh;
    const auto state = stateWithTheSample (*instance, &fresh);
    ASSERT_NE (fresh, nullptr);
    writePresets (presets, *fresh);
    instance->setStateInformation (state.getData(), (int) state.getSize());

    HostWindow window;
    auto editor = window.open (*instance);
    ASSERT_NE (editor, nullptr);

    const auto settle = [] { pumpUntil ([] { return false; }, 50); };
    const auto origin = editor->getScreenPosition();
    const auto click = [&] (int x) { return xscreen::clickPointer (origin.x + x, origin.y + 9, settle); };
    // The toolbar's one row: the preset bar from 36 to 276 (previous, open, the name, snapshot,
    // save, next), then the undo panel (undo, redo, and "clear" in at most a third) to 18 short
    // of the right end.
    const int panel = editor->getWidth() - 276 - 18;
    const int previousX = 45, nameX = 147, nextX = 267, undoX = 276 + panel / 6, redoX = 276 + panel * 58 / 100;
    const auto undoButton = [&] {
        std::vector<std::uint32_t> pixels;
        xscreen::capture (origin.x + 276, origin.y, panel / 3, 18, pixels);
        return pixels;
    };

    const auto now = [&] { return engineOf (saveOf (*instance)); };
    const auto becomes = [&] (const juce::String& expected) {
        pumpUntil ([&] { return now() == expected; });
        return now();
    };
    // One undo brings back all of the state before the step, the redo all of the step.
    const auto undoAndRedo = [&] (const juce::String& from, const juce::String& to) {
        ASSERT_TRUE (click (undoX));
        EXPECT_EQ (becomes (from), from) << "undo";
        ASSERT_TRUE (click (redoX));
        EXPECT_EQ (becomes (to), to) << "redo";
    };
    const auto presetOf = [&] (const juce::String& name) {
        pumpUntil ([&] { return now().startsWith (name + ": "); });
        const auto shown = now();
        EXPECT_TRUE (shown.startsWith (name + ": " + folder.getChildFile (name + ".wav").getFullPathName() + " ")) << shown;
        return shown;
    };

    const auto before = now();
    ASSERT_TRUE (before.contains (sampleFile.getFullPathName())) << before;
    // Two pictures of the undo button show the same text when no channel of any pixel differs by
    // more than a shade: drawn in software, its rounded corner comes out a shade differently from
    // one repaint to the next, while another text moves many pixels by far more.
    const auto sameText = [] (const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            for (const int shift : { 0, 8, 16 })
                if (std::abs ((int) ((a[i] >> shift) & 0xffu) - (int) ((b[i] >> shift) & 0xffu)) > 16)
                    return false;
        return true;
    };
    const auto undoBefore = undoButton();

    // The menu's first user preset is "a".
    chooseFirstUserPreset (origin, nameX, settle);
    const auto a = presetOf ("a");
    ASSERT_TRUE (pumpUntil ([&] { return ! sameText (undoButton(), undoBefore); })) << "the undo button does not name the step";
    const auto named = undoButton();
    undoAndRedo (before, a);

    ASSERT_TRUE (click (nextX));
    const auto b = presetOf ("b");
    EXPECT_TRUE (pumpUntil ([&] { return sameText (undoButton(), named); })) << "next is named unlike the menu's step";
    undoAndRedo (a, b);

    ASSERT_TRUE (click (previousX));
    EXPECT_EQ (becomes (a), a);
    EXPECT_TRUE (pumpUntil ([&] { return sameText (undoButton(), named); })) << "previous is named unlike the menu's step";
    undoAndRedo (b, a);

    window.close (editor);
    instance.reset();
}

// The text with a sentence put right after the opening tag of its first element named tag, as a
// person editing a preset file might type one (or a ">" closing that tag early leaves the rest of
// the tag as text).
juce::String withSentenceAfter (const juce::String& xml, const juce::String& tag)
{
    const auto start = xml.indexOf ("<" + tag);
    const auto afterTag = xml.indexOf (start, ">") + 1;
    return xml.substring (0, afterTag) + "Keep this one, it is my favourite. " + xml.substring (afterTag);
}

// Presets with a sentence before their first element, stepped to through the menu, next and
// previous, with the editor opened over a session whose current preset file was edited that way,
// and a host state holding such text: each is taken as if the text were not there.
TEST_P (InstrumentEditorHosting, PresetsAndStatesWithASentenceBeforeTheirElementsAreTaken)
{
    TemporaryHome home;
    const auto presets = home.getFolder().getChildFile (".config/Vesk/Quelix/presets");
    ASSERT_TRUE (presets.createDirectory());

    HostedPlugin host (GetParam());
    ASSERT_TRUE (host.found());
    auto instance = host.createInstance (rate, 512);
    ASSERT_NE (instance, nullptr) << host.lastError;

    std::unique_ptr<juce::XmlElement> fresh;
    const auto state = stateWithTheSample (*instance, &fresh);
    ASSERT_NE (fresh, nullptr);
    writePresets (presets, *fresh, [] (const juce::XmlElement& preset) { return withSentenceAfter (preset.toString(), "preset"); });

    // The session's state names "b.xml" as its current preset file, and holds a sentence itself.
    auto xml = hosted_state::instrumentState (state);
    ASSERT_NE (xml, nullptr);
    xml->getChildByName ("presetlistbase")->setAttribute ("lastfile", presets.getChildFile ("b.xml").getFullPathName());
    const auto damaged = withSentenceAfter (withSentenceAfter (xml->toString(), "Quelix"), "scratcherscratcher");
    const auto session = hosted_state::rewrap (state, hostile_xml::binaryXml (damaged));
    instance->setStateInformation (session.getData(), (int) session.getSize());
    const auto now = [&] { return engineOf (saveOf (*instance)); };
    const auto restored = now();
    EXPECT_TRUE (restored.contains (sampleFile.getFullPathName())) << restored;
    auto saved = hosted_state::instrumentState (saveOf (*instance));
    ASSERT_NE (saved, nullptr);
    EXPECT_FALSE (saved->toString().contains ("favourite"));

    HostWindow window;
    auto editor = window.open (*instance);
    ASSERT_NE (editor, nullptr);

    const auto settle = [] { pumpUntil ([] { return false; }, 50); };
    const auto origin = editor->getScreenPosition();
    const auto click = [&] (int x) { return xscreen::clickPointer (origin.x + x, origin.y + 9, settle); };
    const int previousX = 45, nameX = 147, nextX = 267;
    const auto presetOf = [&] (const juce::String& name) {
        pumpUntil ([&] { return now().startsWith (name + ": "); });
        const auto shown = now();
        EXPECT_TRUE (shown.startsWith (name + ": " + folder.getChildFile (name + ".wav").getFullPathName() + " ")) << shown;
        return shown;
    };

    chooseFirstUserPreset (origin, nameX, settle);
    const auto a = presetOf ("a");

    ASSERT_TRUE (click (nextX));
    presetOf ("b");
    ASSERT_TRUE (click (previousX));
    EXPECT_EQ (presetOf ("a"), a);

    window.close (editor);
    instance.reset();
}

INSTANTIATE_TEST_SUITE_P (Formats, InstrumentEditorHosting, testing::ValuesIn (hostedFormats()), hostedFormatName);
} // namespace
