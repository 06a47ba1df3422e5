#include "parameters/views/ParameterSlider.h"

#include "framework/gui/FrubelLook.h"
#include "framework/gui/MarduneTreeItemDragAndDropComponent.h"
#include "framework/objects/HelpRenderer.h"
#include "framework/objects/ParameterGroup.h"
#include "parameters/OnOffParameter.h"
#include "parameters/ParameterOption.h"
#include "parameters/SimpleParameter.h"
#include "parameters/views/ParameterAnalyzer.h"
#include "parameters/views/ParameterPopup.h"
#include "tests/parameters/ModulationFakes.h"
#include "tests/parameters/views/ViewFixtures.h"
#include "tests/support/MenuWindows.h"
#include "tests/support/MessagePump.h"
#include "tests/support/PixelChecks.h"
#include "tests/support/WantSkips.h"
#include "tests/support/WindowSystem.h"

#include <atomic>
#include <thread>

namespace vesk
{
namespace
{
using Mods = juce::ModifierKeys;
const Mods left { Mods::leftButtonModifier };
const Mods right { Mods::rightButtonModifier };
// ctrlLeft is the left click with ctrl held, which the tests use to reset to the default.
const Mods ctrlLeft { Mods::leftButtonModifier | Mods::ctrlModifier };

// Records, at every change of the parameter, whether another thread could take the editor's lock
// at that moment: a change made under the lock finds it taken.
struct LockProbe : Parameter::Listener
{
    explicit LockProbe (juce::CriticalSection& l) : lock (l) {}

    void parameterChanged (Parameter*) override
    {
        // A second thread is needed because a juce::CriticalSection can be entered again by the
        // thread that holds it. The other thread only tries the lock and releases it at once, so
        // it never blocks the change, and joining before the counts keeps free valid.
        bool free = false;
        std::thread other ([&] {
            free = lock.tryEnter();
            if (free)
                lock.exit();
        });
        other.join();
        ++changes;
        if (free)
            ++changesWithoutLock;
    }

    juce::CriticalSection& lock;
    int changes = 0;
    int changesWithoutLock = 0;
};

// A slider 100 x 20 in an editor stand-in, on the parameter under test.
struct SliderFixture
{
    // Members are built in declaration order, and the initialisers depend on it. The editor comes
    // before the slider, the slider before the mouse that targets it, and the editor's lock before
    // the probe takes it.
    explicit SliderFixture (Parameter& p, const juce::String& undoName = {}, bool alwaysShowValue = false)
        : parameter (p), slider (1, &p, undoName, alwaysShowValue), mouse (slider), probe (editor.lock)
    {
        editor.addAndMakeVisible (slider);
        // At 100 by 20, centre is (50, 10), the press point of most tests.
        slider.setBounds (0, 0, 100, 20);
        p.addListener (&probe);
    }

    juce::StringArray transactions() const { return editor.history.getUndoDescriptions(); }

    Parameter& parameter;
    test::EditorStandIn editor;
    ParameterSlider slider;
    test::Mouse mouse;
    LockProbe probe;
};

const juce::Point<float> centre { 50.0f, 10.0f };

TEST (ParameterSlider, DragUpRaisesByTheStepPerPixelAsOneTransactionThatUndoes)
{
    struct Case
    {
        const char* undoName;
        const char* expectedTransaction;
    };

    // An empty undo name makes the transaction take the parameter's name; a given name is used as
    // it is.
    for (auto c : { Case { "", "gain" }, Case { "level of the gain", "level of the gain" } })
    {
        SimpleParameter gain ("gain", 0.0, 10.0, 2.0);
        SliderFixture f (gain, c.undoName);
        const double start = gain.getNormalisedValue();
        const double step = gain.getStepSize (left, false);

        f.mouse.down (centre);
        // The three moves take the pointer from y 10 to 0, 10 pixels up in all. The value rises by
        // 10 steps, and the whole drag is one transaction.
        for (float y : { 8.0f, 4.0f, 0.0f })
            f.mouse.dragTo ({ 50.0f, y });
        f.mouse.up ({ 50.0f, 0.0f });

        EXPECT_NEAR (gain.getNormalisedValue(), start + 10.0 * step, 1e-12) << c.undoName;
        EXPECT_EQ (f.transactions(), juce::StringArray (c.expectedTransaction));
        EXPECT_EQ (f.probe.changesWithoutLock, 0);

        ASSERT_TRUE (f.editor.history.undo());
        EXPECT_DOUBLE_EQ (gain.getValue(), 2.0);
    }
}

TEST (ParameterSlider, DraggingBackToTheStartOrClickingRecordsNothing)
{
    SimpleParameter gain ("gain", 0.0, 10.0, 2.0);
    SliderFixture f (gain);

    // A click without movement changes nothing. A drag that ends where it began brings the value
    // back to 2.0 and records no transaction either.
    f.mouse.click (centre);
    EXPECT_DOUBLE_EQ (gain.getValue(), 2.0);
    EXPECT_TRUE (f.transactions().isEmpty());

    f.mouse.down (centre);
    f.mouse.dragTo ({ 50.0f, 0.0f });
    f.mouse.dragTo (centre);
    f.mouse.up (centre);
    EXPECT_DOUBLE_EQ (gain.getValue(), 2.0);
    EXPECT_TRUE (f.transactions().isEmpty());
}

TEST (ParameterSlider, CtrlClickResetsToTheDefaultInOneStep)
{
    SimpleParameter gain ("gain", 0.0, 10.0, 2.0);
    // Set with no history, so the reset below is the only undo step, which canUndo confirms after
    // undoing it.
    gain.setValue (nullptr, true, 7.5);
    SliderFixture f (gain);

    f.mouse.click (centre, ctrlLeft);

    EXPECT_DOUBLE_EQ (gain.getValue(), 2.0);
    EXPECT_EQ (f.transactions(), juce::StringArray ("gain"));
    EXPECT_EQ (f.probe.changesWithoutLock, 0);
    ASSERT_TRUE (f.editor.history.undo());
    EXPECT_DOUBLE_EQ (gain.getValue(), 7.5);
    EXPECT_FALSE (f.editor.history.canUndo());
}

TEST (ParameterSlider, EveryReleaseOnATwoOptionSwitchToggles)
{
    struct Case
    {
        const char* what;
        double before;
        bool dragFirst;
        Mods mods;
        double after;
    };

    // Presses with either button toggle the switch on release, and a drag before the release does
    // not stop the toggle. A value between the two options, 0.5, goes to 0.0.
    const Case cases[] = {
        { "click off", 0.0, false, left, 1.0 },
        { "click on", 1.0, false, left, 0.0 },
        { "right click", 0.0, false, right, 1.0 },
        { "after a drag", 1.0, true, left, 0.0 },
        { "neither option", 0.5, false, left, 0.0 },
    };

    for (const auto& c : cases)
    {
        OnOffParameter power ("power", false);
        power.setValue (nullptr, true, c.before);
        SliderFixture f (power);

        f.mouse.down (centre, c.mods);
        if (c.dragFirst)
            f.mouse.dragTo ({ 50.0f, 0.0f }, c.mods);
        // Dragging a parameter with options moves nothing.
        EXPECT_DOUBLE_EQ (power.getValue(), c.before) << c.what;
        f.mouse.up (c.dragFirst ? juce::Point<float> (50.0f, 0.0f) : centre, c.mods);

        EXPECT_DOUBLE_EQ (power.getValue(), c.after) << c.what;
        EXPECT_EQ (f.transactions(), juce::StringArray ("power")) << c.what;
        EXPECT_EQ (f.probe.changesWithoutLock, 0) << c.what;
        ASSERT_TRUE (f.editor.history.undo());
        EXPECT_DOUBLE_EQ (power.getValue(), c.before) << c.what;
    }
}

TEST (ParameterSlider, WheelNotchesOfOneSeriesAreOneTransaction)
{
    SimpleParameter gain ("gain", 0.0, 10.0, 2.0);
    SliderFixture f (gain);
    const double start = gain.getNormalisedValue();
    const double step = gain.getStepSize ({}, true);

    // Horizontal movement and a zero delta do nothing.
    f.mouse.wheel (0.5f, 0.0f);
    // A mixed notch whose horizontal part is the larger one, (0.3, 0.2), changes nothing as well.
    f.mouse.wheel (0.3f, 0.2f);
    f.mouse.wheel (0.0f, 0.0f);
    EXPECT_DOUBLE_EQ (gain.getValue(), 2.0);
    EXPECT_FALSE (f.slider.isInWheelSeries());

    // Notch sizes do not matter: each notch is one step.
    for (float delta : { 0.1f, 0.25f, 1.0f })
        f.mouse.wheel (0.0f, delta);

    // Three notches of 0.1, 0.25 and 1.0 each move one wheel step, to start + 3 steps. That makes
    // three parameter changes but one transaction.
    EXPECT_NEAR (gain.getNormalisedValue(), start + 3.0 * step, 1e-12);
    EXPECT_EQ (f.transactions(), juce::StringArray ("change \"gain\""));
    EXPECT_EQ (f.probe.changesWithoutLock, 0);
    EXPECT_EQ (f.probe.changes, 3);

    // The series ends when the slider's timer fires; a later notch begins a new transaction.
    f.slider.timerCallback();
    EXPECT_FALSE (f.slider.isInWheelSeries());
    f.mouse.wheel (0.0f, -1.0f);
    // The downward notch takes one step off, to start + 3 - 1 = start + 2 steps, in a second
    // transaction; two undos return the value to 2.0.
    EXPECT_NEAR (gain.getNormalisedValue(), start + 2.0 * step, 1e-12);
    EXPECT_EQ (f.transactions().size(), 2);

    f.editor.history.undo();
    f.editor.history.undo();
    EXPECT_DOUBLE_EQ (gain.getValue(), 2.0);
}

TEST (ParameterSlider, TheWheelLeavesSwitchesAlone)
{
    OnOffParameter power ("power", false);
    SliderFixture f (power);

    f.mouse.wheel (0.0f, 1.0f);
    EXPECT_DOUBLE_EQ (power.getValue(), 0.0);
    EXPECT_TRUE (f.transactions().isEmpty());
}

TEST (ParameterSlider, TypedValueJoinsTheDoubleClicksTransaction)
{
    SimpleParameter gain ("gain", 0.0, 10.0, 2.0);
    SliderFixture f (gain);

    f.mouse.click (centre);
    // The double-click opens a text editor filled with the parameter's current text.
    f.slider.mouseDoubleClick (f.mouse.event (centre, left, 2));
    auto* editor = f.slider.getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getText(), gain.getText());

    editor->setText ("7.25", false);
    // Return applies the typed 7.25, closes the editor and adds one transaction, which undoes to
    // 2.0.
    f.slider.textEditorReturnKeyPressed (*editor);

    EXPECT_DOUBLE_EQ (gain.getValue(), 7.25);
    EXPECT_EQ (f.slider.getCurrentTextEditor(), nullptr);
    EXPECT_EQ (f.transactions(), juce::StringArray ("gain"));
    EXPECT_EQ (f.probe.changesWithoutLock, 0);
    f.editor.history.undo();
    EXPECT_DOUBLE_EQ (gain.getValue(), 2.0);
}

TEST (ParameterSlider, AnEmptyRangeDisablesTheSlider)
{
    SimpleParameter fixed ("fixed", 1.0, 1.0, 1.0);
    SliderFixture f (fixed);
    EXPECT_FALSE (f.slider.isEnabled());

    SimpleParameter gain ("gain", 0.0, 10.0, 2.0);
    SliderFixture g (gain);
    EXPECT_TRUE (g.slider.isEnabled());

    // Narrowing the range later disables the slider at the next change message.
    gain.setMaximum (0.0);
    gain.setMinimum (0.0);
    gain.setValue (nullptr, true, 0.0);
    // The slider updates its enabled state from the parameter's change message, so pending
    // messages are delivered before the check.
    gain.dispatchPendingMessages();
    EXPECT_FALSE (g.slider.isEnabled());
}

TEST (ParameterSlider, FaceShowsUndoNameWhenIdleAndValueAfterChangesOrAlways)
{
    SimpleParameter gain ("gain", 0.0, 10.0, 2.0);
    SliderFixture idle (gain);
    SliderFixture always (gain, "", true);

    // Firing each timer by hand settles both faces before they are read. The idle one shows the
    // undo name, which defaults to gain, and the always-on one shows the value.
    for (auto* f : { &idle, &always })
        f->slider.timerCallback();

    EXPECT_EQ (idle.slider.getFaceText(), "gain");
    EXPECT_EQ (always.slider.getFaceText(), "2.00");

    // A change made outside the slider makes the idle face show the new value, 3.00, as a recent
    // change.
    gain.setValue (nullptr, true, 3.0);
    gain.dispatchPendingMessages();
    EXPECT_TRUE (idle.slider.isShowingRecentChange());
    EXPECT_EQ (idle.slider.getFaceText(), "3.00");
    EXPECT_EQ (idle.slider.getText(), "3.00");

    // An icon slider shows the icon, not text, unless it always shows the value.
    gain.setIconName ("star");
    gain.dispatchPendingMessages();
    EXPECT_TRUE (idle.slider.hasIcon());
    EXPECT_EQ (idle.slider.getFaceText(), "");
    EXPECT_EQ (always.slider.getFaceText(), "3.00");
}

TEST (ParameterSlider, AGoneParameterLeavesAnInertSliderWithAnEmptyHelp)
{
    auto gain = std::make_unique<SimpleParameter> ("gain", 0.0, 10.0, 2.0);
    test::EditorStandIn editor;
    ParameterSlider slider (1, gain.get(), {}, false);
    editor.addAndMakeVisible (slider);
    slider.setBounds (0, 0, 100, 20);
    // The parameter is destroyed while the slider still points at it. The slider must then report
    // no parameter and ignore drags, ctrl clicks and the wheel.
    gain.reset();

    test::Mouse mouse (slider);
    mouse.down (centre);
    mouse.dragTo ({ 50.0f, 0.0f });
    mouse.up ({ 50.0f, 0.0f }, ctrlLeft);
    mouse.wheel (0.0f, 1.0f);
    EXPECT_FALSE (editor.history.canUndo());
    EXPECT_EQ (slider.getParameter(), nullptr);

    juce::Image image (juce::Image::ARGB, 100, 20, true);
    juce::Graphics g (image);
    slider.paint (g);
    // Painting into a transparent image leaves the centre pixel at alpha 0, so nothing is drawn
    // for a gone parameter.
    EXPECT_EQ (image.getPixelAt (50, 10).getAlpha(), 0);

    std::unique_ptr<juce::Component> help (slider.createHelpComponent());
    auto* analyzer = dynamic_cast<ParameterAnalyzer*> (help.get());
    ASSERT_NE (analyzer, nullptr);
    // Help still comes as an analyzer, but one without a slider.
    EXPECT_EQ (analyzer->getSlider(), nullptr);
}

TEST (ParameterSlider, WithoutHistoryValuesStillChange)
{
    SimpleParameter gain ("gain", 0.0, 10.0, 2.0);
    // A plain component gives the slider no editor around it, so there is no history to record
    // into.
    juce::Component plain;
    ParameterSlider slider (1, &gain, {}, false);
    plain.addAndMakeVisible (slider);
    slider.setBounds (0, 0, 100, 20);

    test::Mouse mouse (slider);
    mouse.down (centre);
    mouse.dragTo ({ 50.0f, 0.0f });
    mouse.up ({ 50.0f, 0.0f });
    EXPECT_GT (gain.getValue(), 2.0);
}

// A slider edits on the message thread while an audio-like thread reads the parameter and a
// value derived from it under the editor's lock. Run in a ThreadSanitizer build, this shows
// every kind of edit holds the lock around the change.
TEST (ParameterSlider, EditsHoldTheLockTheAudioThreadReadsUnder)
{
    struct Derived : ParamaterRecalculator
    {
        void recalculate (Parameter* p) override { twice = p->getValue() * 2.0; }
        // Recalculated from the parameter on each change. It starts at 4.0, twice the starting
        // 2.0, so the reader's first check already agrees.
        double twice = 4.0;
    };

    SimpleParameter gain ("gain", 0.0, 10.0, 2.0);
    Derived derived;
    gain.setRecalculator (&derived);
    test::EditorStandIn editor;
    ParameterSlider slider (1, &gain, {}, false);
    editor.addAndMakeVisible (slider);
    slider.setBounds (0, 0, 100, 20);
    test::Mouse mouse (slider);

    // running stops the reader, inconsistent counts reads where the derived value and the
    // parameter disagree, and reads counts every pass.
    std::atomic<bool> running { true };
    std::atomic<int> inconsistent { 0 };
    std::atomic<int> reads { 0 };
    juce::WaitableEvent started;
    // The reader signals after its first read, so it has read at least once however late the
    // machine lets it run, and goes on until the edits are over.
    std::thread audio ([&] {
        do
        {
            {
                // The reader takes the editor's lock as an audio thread would. An edit made
                // without that lock could let it see the parameter and the derived value out of
                // step.
                const juce::ScopedLock sl (editor.lock);
                if (derived.twice != gain.getValue() * 2.0)
                    ++inconsistent;
            }
            if (reads++ == 0)
                started.signal();
        } while (running);
    });

    // Waiting with no timeout for the first read makes sure the reader runs alongside the edits.
    started.wait (-1);
    // Each of the 20 rounds drags up pixel by pixel and sends one wheel notch. It ends with a ctrl
    // click, which resets gain to its default of 2.0, the final value checked below.
    for (int round = 0; round < 20; ++round)
    {
        mouse.down (centre);
        for (float y = 9.0f; y >= 0.0f; y -= 1.0f)
            mouse.dragTo ({ 50.0f, y });
        mouse.up ({ 50.0f, 0.0f });
        mouse.wheel (0.0f, 1.0f);
        mouse.click (centre, ctrlLeft);
    }

    // Clearing running ends the reader's loop after its current pass, and join waits for it.
    running = false;
    audio.join();
    EXPECT_EQ (inconsistent.load(), 0);
    EXPECT_GT (reads.load(), 0);
    EXPECT_DOUBLE_EQ (gain.getValue(), 2.0);
}

// A container that lets its sliders pop up.
struct PopupContainer : test::EditorStandIn, ParameterGroup
{
    // Overridden so that sliders inside this container may pop up.
    bool allowsPopups() const override { return true; }
};

TEST (ParameterSlider, PopsUpOnlyAsAnIconSliderInAContainerThatAllowsIt)
{
    SimpleParameter gain ("gain", 0.0, 10.0, 2.0);
    PopupContainer container;
    ParameterSlider slider (1, &gain, {}, false);
    container.addAndMakeVisible (slider);

    // A pop-up needs all three: an icon on the slider, the container's permission and the slider's
    // own setting.
    EXPECT_FALSE (slider.usesPopup());
    slider.setIcon ("star");
    EXPECT_TRUE (slider.usesPopup());
    slider.setPopupEnabled (false);
    EXPECT_FALSE (slider.usesPopup());
    slider.setPopupEnabled (true);

    // A press opens the pop-up for the parameter; the release asks it to hide a second later.
    container.addToDesktop (0);
    slider.setBounds (10, 10, 18, 18);
    test::Mouse mouse (slider);
    mouse.down ({ 9.0f, 9.0f });
    auto& popup = *CompPopup::getInstance();
    auto* shown = dynamic_cast<ParameterPopup*> (popup.getContent());
    ASSERT_NE (shown, nullptr);
    EXPECT_EQ (shown->getSlider().getParameter(), &gain);
    EXPECT_EQ (popup.getTarget(), &slider);
    EXPECT_FALSE (popup.isTimerRunning());
    mouse.up ({ 9.0f, 9.0f });
    EXPECT_TRUE (popup.isTimerRunning());

    // A wheel notch shows it again; the end of the series asks it to hide.
    mouse.wheel (0.0f, 1.0f);
    EXPECT_EQ (popup.getContent(), shown);
    // The notch shows the same pop-up again and stops its hide timer; firing the slider's timer
    // ends the wheel series and starts the hide timer again.
    EXPECT_FALSE (popup.isTimerRunning());
    slider.timerCallback();
    EXPECT_TRUE (popup.isTimerRunning());

    // Clears the shared pop-up and the desktop window so later tests start without them.
    popup.deleteAllChildren();
    CompPopup::hideAfter (0);
    container.removeFromDesktop();

    test::EditorStandIn plain;
    // Adding the slider to another component moves it out of the container, and pop-ups are not
    // allowed there.
    plain.addAndMakeVisible (slider);
    EXPECT_FALSE (slider.usesPopup());

    slider.setIcon ({});
    EXPECT_FALSE (slider.hasIcon());
}

TEST (ParameterSlider, ReleasesWithoutMovementOpenTheMenuOnlyWhenTheyShould)
{
    struct Case
    {
        const char* what;
        bool withOptions;
        Mods mods;
        bool menu;
    };

    // A right click opens the menu, while a ctrl click resets instead of opening one. With
    // options, even a plain left click opens it.
    const Case cases[] = {
        { "plain click", false, left, false },
        { "right click", false, right, true },
        { "ctrl click resets instead", false, ctrlLeft, false },
        { "plain click with options", true, left, true },
    };

    // Sources to connect give the menu entries when the parameter has no options.
    test::Context context;
    context.group.sources.add (new test::FakeSource ("lfo"));

    for (const auto& c : cases)
    {
        SimpleParameter mode ("mode", 0.0, 2.0, 0.0);
        mode.setFrom (context);
        if (c.withOptions)
            for (int i = 0; i < 3; ++i)
                mode.addOption (new ParameterOption ("mode " + juce::String (i), nullptr, 0, (double) i));

        SliderFixture f (mode);
        f.editor.addToDesktop (0);
        f.mouse.click (centre, c.mods);

        // dismissAllActiveMenus returns whether any menu was open, so it both checks for the menu
        // and closes it. Pending messages are pumped before the value, still 0.0, is checked.
        EXPECT_EQ (juce::PopupMenu::dismissAllActiveMenus(), c.menu) << c.what;
        test::pumpPending();
        EXPECT_DOUBLE_EQ (mode.getValue(), 0.0) << c.what;
        f.editor.removeFromDesktop();
    }
}

TEST (ParameterSlider, ItsMenuOpensAtThePointerInTheEditorAndInThePopup)
{
    if (! test::hasDisplay())
        QUELIX_SKIP_WITHOUT_DISPLAY() << "menus need a display";

    SimpleParameter mode ("mode", 0.0, 2.0, 0.0);
    for (int i = 0; i < 3; ++i)
        mode.addOption (new ParameterOption ("mode " + juce::String (i), nullptr, 0, (double) i));

    SliderFixture f (mode);
    // The editor and the pop-up sit at different screen positions, so the menu's place shows the
    // click was turned into screen coordinates from the right component.
    f.editor.setTopLeftPosition (120, 90);
    f.editor.addToDesktop (0);
    ParameterPopup popup (&mode, &f.slider);
    popup.setTopLeftPosition (500, 300);
    popup.addToDesktop (0);

    for (auto* slider : { &f.slider, &popup.getSlider() })
    {
        // One click near the top left and one near the bottom right of each slider. The menu's
        // corner must be where test::menuCornerForClickAt puts it for that click in screen
        // coordinates.
        for (auto at : { juce::Point<int> (5, 4), juce::Point<int> (slider->getWidth() - 5, 15) })
        {
            test::Mouse (*slider).click (at.toFloat(), right);
            auto* menu = test::findOpenMenu();
            ASSERT_NE (menu, nullptr) << at.toString();
            EXPECT_EQ (menu->getScreenPosition(), test::menuCornerForClickAt (slider->localPointToGlobal (at))) << at.toString();
            ASSERT_TRUE (test::closeMenus());
        }
    }

    popup.removeFromDesktop();
    f.editor.removeFromDesktop();
    test::pumpPending();
}

// Stands in for the editor's help bar: shows the help component it is given.
struct HelpBar : test::EditorStandIn, HelpRenderer
{
    // Each request replaces the component shown before, and the bar owns what it shows.
    void renderHelpFor (HelpCompSource* source) override { shown.reset (source->createHelpComponent()); }
    std::unique_ptr<juce::Component> shown;
};

TEST (ParameterSlider, PressShowsTheAnalyserAtOnceAndHoverAfterTheDelay)
{
    SimpleParameter gain ("gain", 0.0, 10.0, 2.0);
    HelpBar bar;
    ParameterSlider slider (1, &gain, {}, false);
    bar.addAndMakeVisible (slider);
    slider.setBounds (0, 0, 100, 20);
    test::Mouse mouse (slider);

    // Entering only starts the wait for hover help and shows nothing; leaving cancels the wait.
    slider.mouseEnter (mouse.event (centre, {}));
    EXPECT_EQ (bar.shown, nullptr);
    EXPECT_TRUE (bar.isWaitingForHelp());
    slider.mouseExit (mouse.event (centre, {}));
    EXPECT_FALSE (bar.isWaitingForHelp());

    // A press shows help at once, as an analyzer whose slider edits the same parameter.
    mouse.down (centre);
    auto* analyzer = dynamic_cast<ParameterAnalyzer*> (bar.shown.get());
    ASSERT_NE (analyzer, nullptr);
    ASSERT_NE (analyzer->getSlider(), nullptr);
    EXPECT_EQ (analyzer->getSlider()->getParameter(), &gain);
    mouse.up (centre);
}

TEST (ToolbarSlider, TakesDropsOfSourcesItsParameterAcceptsAsOneTransaction)
{
    test::Context context;
    auto* lfo = context.group.sources.add (new test::FakeSource ("lfo"));
    auto* envelope = context.group.sources.add (new test::FakeSource ("envelope"));
    SimpleParameter gain ("gain", 0.0, 10.0, 2.0);
    gain.setFrom (context);

    test::EditorStandIn editor;
    ToolbarSlider slider (0, &gain, {}, false);
    editor.addAndMakeVisible (slider);

    auto* payload = MarduneTreeItemDragAndDropComponent::beginNewPayload();
    EXPECT_FALSE (slider.isInterestedInDragSource (payload));

    payload->addObject (lfo);
    payload->addObject (envelope);
    // The sources come back in the reverse of the order they were added.
    EXPECT_EQ (ToolbarSlider::getModulationSources (payload),
               (juce::Array<ModulationSource*> { envelope, lfo }));
    // With permit false, the connection list refuses the sources and the slider loses interest;
    // setting it back restores that interest.
    context.list.permit = false;
    EXPECT_FALSE (slider.isInterestedInDragSource (payload));
    context.list.permit = true;
    EXPECT_TRUE (slider.isInterestedInDragSource (payload));

    // The drop connects both sources in one transaction, add modulation, which one undo removes.
    slider.itemDropped (0, 0, payload);
    EXPECT_EQ (context.list.size(), 2);
    EXPECT_EQ (gain.getNumConnections(), 2);
    EXPECT_EQ (editor.history.getUndoDescriptions(), juce::StringArray ("add modulation"));

    editor.history.undo();
    EXPECT_EQ (context.list.size(), 0);
    // Starts a fresh payload so the sources are not left in it for later tests.
    MarduneTreeItemDragAndDropComponent::beginNewPayload();
}

TEST (ParameterSlider, AParameterMakesASliderOfItself)
{
    SimpleParameter gain ("gain", 0.0, 10.0, 2.0);
    std::unique_ptr<juce::Component> view (gain.createComponent());
    auto* slider = dynamic_cast<ParameterSlider*> (view.get());
    ASSERT_NE (slider, nullptr);
    EXPECT_EQ (slider->getParameter(), &gain);
    EXPECT_EQ (slider->getUndoName(), "gain");
}

TEST (ParameterSlider, PaintedFaces)
{
    SimpleParameter gain ("gain", 0.0, 10.0, 2.0);
    OnOffParameter power ("power", true);
    SimpleParameter fixed ("fixed", 1.0, 1.0, 1.0);
    SimpleParameter icon ("icon", 0.0, 1.0, 0.7);
    icon.setIconName ("star");

    juce::Component sheet;
    sheet.setSize (120, 4 * 24);
    juce::OwnedArray<ParameterSlider> sliders;
    // Sliders are 100 by 18 with 3 pixels above each, one every 24 pixels, so the four fit the
    // 96-pixel sheet.
    int y = 0;
    for (auto* p : std::initializer_list<Parameter*> { &gain, &power, &fixed, &icon })
    {
        auto* s = sliders.add (new ParameterSlider (1, p, {}, false));
        sheet.addAndMakeVisible (s);
        s->setBounds (10, y + 3, 100, 18);
        s->timerCallback();
        y += 24;
    }

    const auto picture = test::paintToPng (sheet, "parameter-sliders");

    // Each face (painted twice its size): a value bar in the highlight colour (shaded by the
    // face's bevel) from the left, as long as the value (the on/off switch has none, the fixed
    // range a full one), and the name or the icon in white.
    const double barLengths[] = { 0.2, 0.0, 1.0, 0.7 };
    for (int i = 0; i < sliders.size(); ++i)
    {
        SCOPED_TRACE (sliders[i]->getParameter()->getName());
        const auto face = sliders[i]->getBounds() * 2;
        // At double size a face is 200 by 36, and the bar is taken as the face height less 8,
        // which is 28 pixels. For gain at 0.2 that means about 0.2 * 200 * 28 = 1120 highlight
        // pixels, within 0.15 * 200 * 28 = 840.
        const auto barHeight = face.getHeight() - 8;
        const auto bar = test::countPixelsNear (picture, face, colourHighlight, 25);
        EXPECT_NEAR (bar, barLengths[i] * face.getWidth() * barHeight, 0.15 * face.getWidth() * barHeight);
        EXPECT_GT (test::countPixelsNear (picture, face, colourWhite, 40), 40) << "no name or icon";
    }
}
} // namespace
} // namespace vesk
