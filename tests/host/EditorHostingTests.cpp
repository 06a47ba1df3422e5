#include "HostWindow.h"
#include "HostedPlugin.h"
#include "HostedState.h"

#include "tests/frame/TemporaryHome.h"
#include "tests/support/MessagePump.h"
#include "tests/support/PathBytes.h"
#include "tests/support/WantSkips.h"
#include "tests/support/WindowSystem.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <pluginterfaces/vst2.x/aeffectx.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

using hosted_state::editorSizeInState;
using hosted_state::instrumentState;
using hosted_state::stateWithEditorSize;
using hosted_state::withInstrumentState;
using vesk::test::pumpUntil;

namespace
{
class EditorHosting : public testing::TestWithParam<HostedFormat>
{
protected:
    void SetUp() override
    {
        if (! vesk::test::hasDisplay())
            QUELIX_SKIP_WITHOUT_DISPLAY() << "the editor needs a display";
    }
};

TEST_P (EditorHosting, OpensResizesAndReopens)
{
    HostedPlugin host (GetParam());
    ASSERT_TRUE (host.found());
    auto instance = host.createInstance();
    ASSERT_NE (instance, nullptr) << host.lastError;
    instance->prepareToPlay (48000.0, 512);
    ASSERT_TRUE (instance->hasEditor());

    HostWindow window;
    auto editor = window.open (*instance);
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 800);
    EXPECT_EQ (editor->getHeight(), 600);
    EXPECT_GT (screenshot (*editor, juce::String ("hosted-editor-") + GetParam().name), 4)
        << "the editor shows next to nothing";

    // A person resizes the host's window; the plug-in keeps the new size in its state.
    ASSERT_TRUE (window.dragToSize (*editor, { 640, 480 }, [&] { return editorSizeInState (*instance) == juce::Point<int> (640, 480); }))
        << "no XTest";
    EXPECT_EQ (editorSizeInState (*instance), juce::Point<int> (640, 480));

    // Closed and opened again, over and over, with blocks rendered in between.
    juce::AudioBuffer<float> buffer (2, 512);
    for (int round = 0; round < 20; ++round)
    {
        window.close (editor);
        juce::MidiBuffer midi;
        instance->processBlock (buffer, midi);
        editor = window.open (*instance);
        ASSERT_NE (editor, nullptr) << round;
        EXPECT_EQ (editor->getWidth(), 640) << round;
        EXPECT_EQ (editor->getHeight(), 480) << round;
    }

    window.close (editor);
    instance->releaseResources();
}

TEST_P (EditorHosting, SurvivesAStateRestoreWhileOpen)
{
    HostedPlugin host (GetParam());
    ASSERT_TRUE (host.found());
    auto instance = host.createInstance();
    ASSERT_NE (instance, nullptr) << host.lastError;

    juce::MemoryBlock saved;
    instance->getStateInformation (saved);
    auto state = instrumentState (saved);
    ASSERT_NE (state, nullptr);
    state->setAttribute ("guiw", 700);
    state->setAttribute ("guih", 500);
    state->setAttribute ("bypassed", 1);
    const auto restored = withInstrumentState (saved, *state);

    HostWindow window;
    auto editor = window.open (*instance);
    ASSERT_NE (editor, nullptr);

    for (int round = 0; round < 3; ++round)
    {
        instance->setStateInformation (restored.getData(), (int) restored.getSize());
        pumpUntil ([] { return false; }, 200);
    }

    // The editor follows the restored size and is still alive and answering.
    pumpUntil ([&] { return editor->getWidth() == 700 && editor->getHeight() == 500; });
    EXPECT_EQ (editor->getWidth(), 700);
    EXPECT_EQ (editor->getHeight(), 500);
    EXPECT_EQ (editorSizeInState (*instance), juce::Point<int> (700, 500));

    window.close (editor);
}

// A state that asks for an editor of 1e9 x 1e9 pixels gets one the size of the screen's work
// area, restored before the editor opens or while it is open, and the state then keeps that size.
TEST_P (EditorHosting, KeepsAHugeRestoredSizeOnTheScreen)
{
    HostedPlugin host (GetParam());
    ASSERT_TRUE (host.found());
    auto instance = host.createInstance();
    ASSERT_NE (instance, nullptr) << host.lastError;

    const auto huge = stateWithEditorSize (*instance, 1000000000, 1000000000);
    ASSERT_GT (huge.getSize(), 0u);

    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE (display, nullptr);
    const auto workArea = display->userArea.withZeroOrigin();

    instance->setStateInformation (huge.getData(), (int) huge.getSize());
    HostWindow window;
    auto editor = window.open (*instance);
    ASSERT_NE (editor, nullptr);
    // The host's side of the editor follows the plug-in's size as the plug-in reports it.
    pumpUntil ([&] { return editor->getLocalBounds() == workArea; });
    EXPECT_EQ (editor->getLocalBounds(), workArea);

    // A state of a smaller size restored first, then the huge one while it is open.
    const auto smaller = stateWithEditorSize (*instance, 640, 480);
    instance->setStateInformation (smaller.getData(), (int) smaller.getSize());
    ASSERT_TRUE (pumpUntil ([&] {
        return editorSizeInState (*instance) == juce::Point<int> (640, 480) && editor->getLocalBounds() == juce::Rectangle<int> (640, 480);
    }));
    instance->setStateInformation (huge.getData(), (int) huge.getSize());
    pumpUntil ([&] { return editorSizeInState (*instance) == workArea.getBottomRight() && editor->getLocalBounds() == workArea; });
    EXPECT_EQ (editorSizeInState (*instance), workArea.getBottomRight());
    EXPECT_EQ (editor->getLocalBounds(), workArea);

    window.close (editor);
}

bool isBypassed (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock saved;
    instance.getStateInformation (saved);
    auto state = instrumentState (saved);
    return state != nullptr && state->getIntAttribute ("bypassed") == 1;
}

// The VST2 effect behind a hosted instance; none for another format.
struct Vst2Effect : juce::ExtensionsVisitor
{
    explicit Vst2Effect (juce::AudioPluginInstance& instance) { instance.getExtensions (*this); }
    void visitVSTClient (const VSTClient& client) override { effect = client.getAEffectPtr(); }
    AEffect* effect = nullptr;
};

// The instance's state with only its preset's name changed: restored, it changes what the editor
// shows and nothing else.
juce::MemoryBlock stateWithPresetNamed (juce::AudioPluginInstance& instance, const juce::String& name)
{
    juce::MemoryBlock saved;
    instance.getStateInformation (saved);
    auto state = instrumentState (saved);
    if (state == nullptr)
        return {};
    if (auto* list = state->getChildByName ("presetlistbase"))
        if (auto* preset = list->getChildByName ("preset"))
            preset->setAttribute ("name", name);
    return withInstrumentState (saved, *state);
}

// A click on the editor's power button whose release the plug-in reads while it draws: the press
// is taken, then the server serves the test alone while the host restores a state that changes
// what the editor shows. The editor's render thread draws it under JUCE's message lock, which the
// host's message thread (the thread that serves the plug-in's connection) waits for meanwhile;
// waiting for the server, the render thread reads the release from the connection. (A VST2
// plug-in's message thread is the host's own, in its idle calls to the editor, which go on while
// the server is held.) Nothing reaches the plug-in after it: the plug-in still takes the click and
// switches itself off, then on again with the next.
TEST_P (EditorHosting, TakesAClickReadWhileItWaitsForTheServerWithNoFurtherTraffic)
{
    if (std::getenv ("QUELIX_EXPECT_NO_OPENGL") != nullptr)
        QUELIX_SKIP_WITHOUT_OPENGL() << "without OpenGL the editor draws on the message thread, which this host keeps busy until "
                                         "it has drawn; the Release run covers the render thread";

    HostedPlugin host (GetParam());
    ASSERT_TRUE (host.found());
    auto instance = host.createInstance();
    ASSERT_NE (instance, nullptr) << host.lastError;

    HostWindow window;
    auto editor = window.open (*instance);
    ASSERT_NE (editor, nullptr);
    ASSERT_FALSE (isBypassed (*instance));

    // A VST2 plug-in's events are served in the host's idle calls to its editor. They are made
    // here with no request of the host's own to the server, which would wait while the server is
    // held, and with it the idle calls: the editor could then only draw once the server is let go.
    const Vst2Effect vst2 (*instance);
    const auto serveUntil = [&vst2] (const std::function<bool()>& done) {
        if (vst2.effect == nullptr)
            return pumpUntil (done);
        const auto end = juce::Time::getMillisecondCounter() + 20000;
        while (! done() && juce::Time::getMillisecondCounter() < end)
        {
            vst2.effect->dispatcher (vst2.effect, effEditIdle, 0, 0, nullptr, 0.0f);
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
        return done();
    };

    // The power button is the toolbar's first, at the editor's top left corner.
    const auto button = editor->getScreenPosition() + juce::Point<int> (9, 9);
    const auto area = editor->getScreenBounds();
    int round = 0;
    for (const bool expectBypassed : { true, false, true })
    {
        SCOPED_TRACE (round);
        const auto restored = stateWithPresetNamed (*instance, "round " + juce::String (++round));
        ASSERT_GT (restored.getSize(), 0u);

        enum Step { started, pressed, held, restoring, lettingGo, done };
        std::atomic<int> step { started };
        std::atomic<bool> usable { false }, drawn { false };
        const auto waitFor = [&step] (Step wanted) {
            const auto end = juce::Time::getMillisecondCounter() + 20000;
            while (step.load() < wanted && juce::Time::getMillisecondCounter() < end)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
        };

        std::thread input ([&] {
            xscreen::PointerInput pointer;
            usable = pointer.isUsable();
            pointer.moveTo (button.x, button.y);
            pointer.button (1, true);
            // The host takes the press and the editor draws it.
            std::this_thread::sleep_for (std::chrono::milliseconds (300));
            std::vector<std::uint32_t> before, now;
            xscreen::capture (area.getX(), area.getY(), area.getWidth(), area.getHeight(), before);
            step = pressed;

            pointer.holdServer (true);
            step = held;
            waitFor (restoring);
            // Time for the editor to start drawing the restored state.
            std::this_thread::sleep_for (std::chrono::milliseconds (300));
            pointer.button (1, false);
            std::this_thread::sleep_for (std::chrono::milliseconds (300));
            step = lettingGo;
            pointer.holdServer (false);

            // The editor shows the restored state; its render thread is then done.
            const auto end = juce::Time::getMillisecondCounter() + 20000;
            while (! drawn && juce::Time::getMillisecondCounter() < end)
                drawn = xscreen::capture (area.getX(), area.getY(), area.getWidth(), area.getHeight(), now) && now != before;
            std::this_thread::sleep_for (std::chrono::milliseconds (100));
            step = done;
        });

        // The host serves the plug-in while the click begins, and once the server serves the test
        // alone it restores the state and serves the plug-in until the server is let go. Then it
        // is busy until the editor has drawn.
        pumpUntil ([&] { return step.load() >= pressed; });
        waitFor (held);
        instance->setStateInformation (restored.getData(), (int) restored.getSize());
        step = restoring;
        serveUntil ([&] { return step.load() >= lettingGo; });
        waitFor (done);
        input.join();
        ASSERT_TRUE (usable.load()) << "no XTest";
        EXPECT_TRUE (drawn.load()) << "the restored state was not drawn";

        EXPECT_TRUE (pumpUntil ([&] { return isBypassed (*instance) == expectBypassed; }, 2000))
            << "the click waits in the plug-in's event queue";
    }

    window.close (editor);
}

// A user preset folder holding names that are not UTF-8 text (a Latin-1 name, a lone "\x80"): the
// preset bar lists its folders as the editor first shows itself, leaves those names out, and the
// editor opens, paints and closes.
TEST_P (EditorHosting, OpensWithNamesThatAreNotUtf8InThePresetFolder)
{
    TemporaryHome home;
    const auto presets = home.getFolder().getChildFile (".config/Vesk/Quelix/presets");
    ASSERT_TRUE (presets.createDirectory());
    presets.getChildFile ("kept.xml").replaceWithText ("<preset type=\"Quelix\" name=\"kept\"/>");
    for (const auto& name : vesk::test::namesNotUtf8())
        ASSERT_TRUE (vesk::test::writeFileOfBytes (presets, name, name));

    HostedPlugin host (GetParam());
    ASSERT_TRUE (host.found());
    auto instance = host.createInstance();
    ASSERT_NE (instance, nullptr) << host.lastError;

    HostWindow window;
    auto editor = window.open (*instance);
    ASSERT_NE (editor, nullptr);
    pumpUntil ([] { return false; }, 500);
    EXPECT_GT (screenshot (*editor, juce::String ("hosted-editor-names-not-utf8-") + GetParam().name), 4)
        << "the editor shows next to nothing";
    window.close (editor);

    for (const auto& name : vesk::test::namesNotUtf8())
        EXPECT_EQ (vesk::test::contentOfBytes (presets, name), name);
}

INSTANTIATE_TEST_SUITE_P (Formats, EditorHosting, testing::ValuesIn (hostedFormats()), hostedFormatName);
} // namespace
