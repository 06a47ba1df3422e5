#include "tests/frame/views/EditorFixtures.h"
#include "tests/support/MouseEvents.h"
#include "tests/support/AsOrdinaryUser.h"
#include "tests/support/PathBytes.h"
#include "tests/support/PixelChecks.h"
#include "tests/support/TextPixels.h"
#include "tests/framework/objects/ChangeCounter.h"
#include "tests/support/HostDisplayRecorder.h"
#include "tests/support/MenuWindows.h"

#include "frame/PresetFolderScan.h"
#include "frame/views/FrameToolbar.h"
#include "tests/support/WantSkips.h"
#include "tests/support/WindowSystem.h"
#include "frame/views/VeskFrameGUI.h"
#include "parameters/SimpleParameter.h"
#include "parameters/views/ParameterAnalyzer.h"
#include "parameters/views/ParameterSlider.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace frame_test;
using vesk::VeskFrameGUI;

namespace
{
TEST (EditorWindow, HelpBarHeightFollowsTheContentWidth)
{
    const std::pair<int, int> cases[] = { { 900, 18 }, { 301, 18 }, { 300, 36 }, { 201, 36 },
                                          { 200, 54 }, { 151, 54 }, { 1, 10800 }, { 0, 18 } };
    for (auto [width, height] : cases)
        EXPECT_EQ (VeskFrameGUI::getHelpHeightForWidth (width), height) << width;

    // The editor sizes its help bar for the content's width.
    EditorInstance instance ({ true, {}, true, true, false });
    auto& editor = instance.open();
    editor.setSize (250, 400);
    EXPECT_EQ (editor.getHelpBar()->getBounds(), juce::Rectangle<int> (0, 364, 250, 36));
    EXPECT_EQ (editor.getContentView()->getBounds(), juce::Rectangle<int> (0, 18, 250, 346));
}

TEST (EditorWindow, LaysOutTheProductsParts)
{
    struct Case
    {
        bool toolbar, helpBar;
        juce::Rectangle<int> content;
    };

    for (auto c : { Case { true, true, { 0, 18, 800, 564 } },
                    Case { false, true, { 0, 0, 800, 582 } },
                    Case { true, false, { 0, 18, 800, 582 } },
                    Case { false, false, { 0, 0, 800, 600 } } })
    {
        SCOPED_TRACE (juce::String (c.toolbar ? "toolbar" : "no toolbar") + (c.helpBar ? ", help bar" : ", no help bar"));
        EditorInstance instance ({ true, {}, c.toolbar, c.helpBar, false });
        auto& editor = instance.open();

        ASSERT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 800, 600));
        EXPECT_EQ (editor.getContentView()->getBounds(), c.content);
        EXPECT_EQ (editor.getResizeCorner().getBounds(), juce::Rectangle<int> (782, 582, 18, 18));
        EXPECT_EQ (editor.getToolbar() != nullptr, c.toolbar);
        if (c.toolbar)
        {
            EXPECT_EQ (editor.getToolbar()->getBounds(), juce::Rectangle<int> (0, 0, 800, 18));
        }
        if (c.helpBar)
        {
            EXPECT_EQ (editor.getHelpBar()->getBounds(), juce::Rectangle<int> (0, 582, 800, 18));
        }

        // Outside a window of its own the corner stays hidden.
        EXPECT_FALSE (editor.getResizeCorner().isVisible());
    }

    // A product with no parts at all still gives an editor.
    EditorInstance bare ({ false, {}, false, false, false });
    auto& editor = bare.open();
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 800, 600));
    EXPECT_EQ (editor.getNumChildComponents(), 2); // the resize corner and the modal backdrop
}

TEST (EditorWindow, TakesItsFirstSizeFromTheContentOrTheFrame)
{
    {
        // A content view without a size: the frame's size, at least 200 x 100.
        EditorInstance instance;
        instance.frame->setEditorSize (150, 80);
        EXPECT_EQ (instance.open().getBounds(), juce::Rectangle<int> (0, 0, 200, 100));
    }
    {
        // A content view with a size: the editor wraps toolbar and help bar around it.
        EditorInstance instance ({ true, { 0, 0, 250, 300 }, true, true, false });
        EXPECT_EQ (instance.open().getBounds(), juce::Rectangle<int> (0, 0, 250, 300 + 36 + 18));
        EXPECT_EQ (instance.editor->getContentView()->getBounds(), juce::Rectangle<int> (0, 18, 250, 300));
    }
    {
        // In full screen a new editor keeps whatever size it has.
        EditorInstance instance;
        instance.frame->setFullScreen (true);
        EXPECT_EQ (instance.open().getBounds(), juce::Rectangle<int>());
    }
}

// A person's drag of the editor's corner to a size: pressed at its middle, moved by the
// difference, released.
void dragCorner (VeskFrameGUI& editor, juce::Point<int> size)
{
    juce::Component& corner = editor.getResizeCorner();
    const juce::Point<float> from (9.0f, 9.0f);
    const auto to = from + (size - juce::Point<int> (editor.getWidth(), editor.getHeight())).toFloat();
    corner.mouseDown (vesk::test::mouseEventOn (corner, from, from));
    corner.mouseDrag (vesk::test::mouseEventOn (corner, to, from, juce::ModifierKeys::leftButtonModifier, 1, true));
    corner.mouseUp (vesk::test::mouseEventOn (corner, to, from, {}, 1, true));
}

TEST (EditorWindow, WritesTheSizesAPersonGivesItBackExceptInFullScreen)
{
    EditorInstance instance;
    auto& editor = instance.open();
    auto& frame = *instance.frame;

    // Once it has drawn itself it keeps the sizes a person gives it.
    editor.createComponentSnapshot (editor.getLocalBounds());
    ASSERT_TRUE (editor.hasSettled());
    dragCorner (editor, { 640, 480 });
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 640, 480));
    EXPECT_EQ (frame.getEditorWidth(), 640);
    EXPECT_EQ (frame.getEditorHeight(), 480);

    // A size it is given with no person at work (a host fitting it to its window) is laid out
    // only.
    editor.setSize (1100, 806);
    EXPECT_EQ (editor.getContentView()->getBounds(), juce::Rectangle<int> (0, 18, 1100, 806 - 18 - 18));
    EXPECT_EQ (frame.getEditorWidth(), 640);
    EXPECT_EQ (frame.getEditorHeight(), 480);
    editor.setSize (640, 480);

    // A content view that grows makes the editor grow around it.
    editor.getContentView()->setSize (700, 500);
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 700, 500 + 18 + 18));
    EXPECT_EQ (frame.getEditorWidth(), 700);

    frame.setFullScreen (true);
    dragCorner (editor, { 300, 200 });
    EXPECT_EQ (frame.getEditorWidth(), 700);
    EXPECT_EQ (frame.getEditorHeight(), 536);
}

// The size is saved state: the host hears of a size a person gives the editor on screen, once the
// editor has settled there (drawn itself), not of the size it takes as it opens or from a restored
// state, nor of the sizes a host gives it: while it embeds it, before it has settled, below its
// minimum, between a restored state and the editor drawing itself at that state's size (even
// while a person holds its corner), or with no person at work (fitting it to its window).
TEST (EditorWindow, TellsTheHostOfASizeAPersonGivesNotOfTheSizesAHostPassesItThrough)
{
    if (! vesk::test::hasDisplay())
        QUELIX_SKIP_WITHOUT_DISPLAY() << "needs a display";

    EditorInstance instance;
    auto& frame = *instance.frame;
    HostDisplayRecorder host;
    frame.juce::AudioProcessor::addListener (&host);
    const auto reports = [&] {
        vesk::test::pumpPending();
        return host.changes.size();
    };
    const auto kept = [&] { return juce::Point<int> (frame.getEditorWidth(), frame.getEditorHeight()); };
    const auto passThrough = [&] (std::initializer_list<juce::Point<int>> sizes) {
        for (auto size : sizes)
            instance.editor->setSize (size.x, size.y);
    };

    // Embedded: the host passes the new editor through sizes of its own before its real one.
    auto& editor = instance.open();
    juce::Component& corner = editor.getResizeCorner();
    const auto holdCorner = [&] (bool hold) {
        const auto e = vesk::test::mouseEventOn (corner, { 9.0f, 9.0f }, { 9.0f, 9.0f });
        hold ? corner.mouseDown (e) : corner.mouseUp (e);
    };
    instance.parent.addToDesktop (0);
    instance.parent.setVisible (true);
    ASSERT_FALSE (editor.hasSettled());
    passThrough ({ { 1, 10836 }, { 1, 1 }, { 1100, 806 }, { 800, 600 } });
    EXPECT_EQ (kept(), juce::Point<int> (800, 600));
    EXPECT_EQ (reports(), 0u) << "opening";

    // Drawn, it is fitted to the host's window, which is larger.
    ASSERT_TRUE (vesk::test::pumpUntil ([&] { return editor.hasSettled(); }));
    passThrough ({ { 1100, 806 } });
    EXPECT_EQ (kept(), juce::Point<int> (800, 600));
    EXPECT_EQ (reports(), 0u) << "fitted to the host's window";

    dragCorner (editor, { 700, 450 });
    dragCorner (editor, { 720, 460 });
    EXPECT_EQ (kept(), juce::Point<int> (720, 460));
    EXPECT_EQ (reports(), 1u) << "resized once settled";
    dragCorner (editor, { 720, 460 });
    holdCorner (true);
    passThrough ({ { 150, 80 } });
    holdCorner (false);
    EXPECT_EQ (kept(), juce::Point<int> (720, 460));
    EXPECT_EQ (reports(), 1u) << "the same size again, and one below the minimum";

    // Restored states, the host passing the editor through sizes before it has followed them: to
    // another size, and to the one the host happened to give it already.
    const auto restore = [&] (juce::Point<int> size) {
        auto state = frame.createStateXml();
        state->setAttribute ("guiw", size.x);
        state->setAttribute ("guih", size.y);
        frame.restoreStateFromXml (*state);
    };
    for (const auto restored : { juce::Point<int> (640, 400), juce::Point<int> (680, 440) })
    {
        restore (restored);
        passThrough ({ { 1, 1 }, { 1100, 806 }, { 680, 440 } });
        EXPECT_EQ (kept(), restored);
        EXPECT_EQ (reports(), 1u) << "following a restored state";
        EXPECT_EQ (juce::Point<int> (editor.getWidth(), editor.getHeight()), restored);
    }

    // Once it has followed a restored state to another size, and until it has drawn itself there,
    // the host fits its window to that size, passing the editor through sizes of its own: these
    // are the host's even while a person holds the corner.
    ASSERT_TRUE (vesk::test::pumpUntil ([&] { return editor.hasSettled(); }));
    restore ({ 600, 380 });
    holdCorner (true);
    frame.dispatchPendingMessages();
    ASSERT_EQ (juce::Point<int> (editor.getWidth(), editor.getHeight()), juce::Point<int> (600, 380));
    passThrough ({ { 1100, 806 } });
    EXPECT_EQ (kept(), juce::Point<int> (600, 380));
    passThrough ({ { 600, 380 } });
    holdCorner (false);
    EXPECT_EQ (reports(), 1u) << "fitted to a restored state's size";

    ASSERT_TRUE (vesk::test::pumpUntil ([&] { return editor.hasSettled(); }));
    dragCorner (editor, { 660, 420 });
    EXPECT_EQ (reports(), 2u) << "resized once settled again";

    frame.setFullScreen (true);
    dragCorner (editor, { 300, 200 });
    EXPECT_EQ (reports(), 2u) << "full screen keeps the stored size";
    EXPECT_EQ (kept(), juce::Point<int> (660, 420));

    instance.parent.removeFromDesktop();
    frame.juce::AudioProcessor::removeListener (&host);
}

TEST (EditorWindow, FollowsAStateRestoredWhileOpen)
{
    EditorInstance instance;
    auto& editor = instance.open();
    auto& frame = *instance.frame;

    auto state = frame.createStateXml();
    state->setAttribute ("guiw", 640);
    state->setAttribute ("guih", 400);
    state->setAttribute ("bypassed", 1);
    frame.restoreStateFromXml (*state);
    frame.dispatchPendingMessages();

    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 640, 400));
    EXPECT_EQ (editor.getContentView()->getBounds(), juce::Rectangle<int> (0, 18, 640, 364));
    auto* toolbar = dynamic_cast<vesk::FrameToolbar*> (editor.getToolbar());
    ASSERT_NE (toolbar, nullptr);
    EXPECT_FALSE (toolbar->getPowerButton().getToggleState());
}

// A state may ask for any size: the editor takes at most the work area of its display (of the
// main display while it is not on screen), or a 4K screen where no display is known.
TEST (EditorWindow, TakesAStoredSizeNoLargerThanItsDisplay)
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    const auto largest = display != nullptr ? display->userArea.withZeroOrigin()
                                            : juce::Rectangle<int> (VeskFrameGUI::largestUnknownDisplayWidth,
                                                                    VeskFrameGUI::largestUnknownDisplayHeight);
    ASSERT_GE (largest.getWidth(), 640);
    ASSERT_GE (largest.getHeight(), 400);

    struct Case
    {
        int width, height;
        juce::Rectangle<int> expected;
    };
    const Case cases[] = {
        { 1000000000, 1000000000, largest },
        { 1000000000, 300, largest.withHeight (300) },
        { 300, 1000000000, largest.withWidth (300) },
        { 640, 400, { 640, 400 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        EditorInstance instance;
        auto& frame = *instance.frame;
        auto state = frame.createStateXml();
        state->setAttribute ("guiw", c.width);
        state->setAttribute ("guih", c.height);

        // Restored before the editor opens, and again while it is open.
        frame.restoreStateFromXml (*state);
        auto& editor = instance.open();
        EXPECT_EQ (editor.getBounds(), c.expected);

        frame.setEditorSize (500, 300);
        frame.sendSynchronousChangeMessage();
        frame.restoreStateFromXml (*state);
        frame.dispatchPendingMessages();
        EXPECT_EQ (editor.getBounds(), c.expected);
        EXPECT_EQ (juce::Rectangle<int> (frame.getEditorWidth(), frame.getEditorHeight()), c.expected);
    }

    // On screen, the display the editor is on sets the limit.
    if (! vesk::test::hasDisplay())
        QUELIX_SKIP_WITHOUT_DISPLAY() << "the limit on screen needs a display";
    EditorInstance instance;
    VeskFrameGUI editor (*instance.frame);
    juce::DocumentWindow window ("Testrument", vesk::colourBase, 0);
    window.setContentNonOwned (&editor, true);
    window.setVisible (true);
    auto state = instance.frame->createStateXml();
    state->setAttribute ("guiw", 1000000000);
    state->setAttribute ("guih", 1000000000);
    instance.frame->restoreStateFromXml (*state);
    instance.frame->dispatchPendingMessages();
    const auto* onScreen = juce::Desktop::getInstance().getDisplays().getDisplayForRect (editor.getScreenBounds());
    ASSERT_NE (onScreen, nullptr);
    EXPECT_EQ (editor.getBounds().withZeroOrigin(), onScreen->userArea.withZeroOrigin());
    window.clearContentComponent();
}

TEST (EditorWindow, HoverHelpShowsTooltipsAfterTheDelay)
{
    EditorInstance instance;
    auto& editor = instance.open();
    EXPECT_EQ (editor.getDelay(), 200);
    instance.product->getHelpDelay().setValue (nullptr, false, 0.01);
    EXPECT_EQ (editor.getDelay(), 10);

    auto* content = editor.getContentView();
    juce::TextButton helpful ("helpful"), silent ("silent");
    helpful.setTooltip ("does something");
    content->addAndMakeVisible (helpful);
    content->addAndMakeVisible (silent);

    auto* helpBar = editor.getHelpBar();
    auto shownText = [helpBar] {
        auto* label = dynamic_cast<juce::Label*> (helpBar->getChildComponent (0));
        return label != nullptr ? label->getText() : juce::String ("(nothing)");
    };

    editor.mouseEnter (vesk::test::mouseEventOn (helpful));
    EXPECT_TRUE (editor.isWaitingForHelp());
    ASSERT_TRUE (vesk::test::pumpUntil ([&] { return ! editor.isWaitingForHelp(); }));
    EXPECT_EQ (shownText(), "does something");
    EXPECT_EQ (helpBar->getChildComponent (0)->getBounds(), juce::Rectangle<int> (0, 0, 800, 18));

    // An empty tooltip cancels help that waits, but leaves the help shown.
    editor.mouseEnter (vesk::test::mouseEventOn (helpful));
    editor.mouseEnter (vesk::test::mouseEventOn (silent));
    EXPECT_FALSE (editor.isWaitingForHelp());
    EXPECT_EQ (shownText(), "does something");

    // Components inside the help bar never ask for help.
    editor.mouseEnter (vesk::test::mouseEventOn (*helpBar->getChildComponent (0)));
    EXPECT_FALSE (editor.isWaitingForHelp());

    content->removeAllChildren();
}

TEST (EditorWindow, ClearingTheHelpOpensTheShownValueForTyping)
{
    struct ParameterHelp : vesk::HelpCompSource
    {
        juce::Component* createHelpComponent() override { return new vesk::ParameterAnalyzer (&parameter); }
        vesk::SimpleParameter parameter { "width", 0.0, 1.0, 0.5 };
    } help;

    EditorInstance instance;
    auto& editor = instance.open();
    editor.renderHelpFor (&help);
    auto* analyzer = dynamic_cast<vesk::ParameterAnalyzer*> (editor.getHelpBar()->getChildComponent (0));
    ASSERT_NE (analyzer, nullptr);
    ASSERT_NE (analyzer->getSlider(), nullptr);
    EXPECT_EQ (analyzer->getBounds(), juce::Rectangle<int> (0, 0, 800, 18));

    EXPECT_FALSE (analyzer->getSlider()->isBeingEdited());
    editor.clearHelpDisplay();
    EXPECT_TRUE (analyzer->getSlider()->isBeingEdited());

    // A source without help leaves the bar empty.
    struct NoHelp : vesk::HelpCompSource
    {
        juce::Component* createHelpComponent() override { return nullptr; }
    } none;
    editor.renderHelpFor (&none);
    EXPECT_EQ (editor.getHelpBar()->getNumChildComponents(), 0);
    editor.clearHelpDisplay();
}

TEST (EditorWindow, UndoAndRedoCommandsDescribeTheHistory)
{
    EditorInstance instance;
    auto& editor = instance.open();
    auto& history = instance.frame->getHistory();

    auto info = [&] (int id) {
        juce::ApplicationCommandInfo i (id);
        editor.getCommandInfo (id, i);
        return i;
    };

    auto undo = info (VeskFrameGUI::undoCommand);
    EXPECT_EQ (undo.shortName, "undo: ");
    EXPECT_EQ (undo.description, "undo: ");
    EXPECT_EQ (undo.categoryName, "edit");
    EXPECT_TRUE ((undo.flags & juce::ApplicationCommandInfo::isDisabled) != 0);
    ASSERT_EQ (undo.defaultKeypresses.size(), 1);
    EXPECT_EQ (undo.defaultKeypresses[0], juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0));
    EXPECT_TRUE ((info (VeskFrameGUI::redoCommand).flags & juce::ApplicationCommandInfo::isDisabled) != 0);

    instance.product->editLevel (0.9, "raise level");
    undo = info (VeskFrameGUI::undoCommand);
    EXPECT_EQ (undo.shortName, "undo: raise level");
    EXPECT_EQ (undo.flags & juce::ApplicationCommandInfo::isDisabled, 0);

    // Undo waits for the frame lock, so it never falls inside a processed block.
    juce::ApplicationCommandTarget::InvocationInfo invocation (VeskFrameGUI::undoCommand);
    expectWaitsForLock (
        instance.frame->getLock(), [&] { EXPECT_TRUE (editor.perform (invocation)); },
        [&] { return instance.product->level == 0.5; });

    const auto redo = info (VeskFrameGUI::redoCommand);
    EXPECT_EQ (redo.shortName, "redo: raise level");
    EXPECT_EQ (redo.flags & juce::ApplicationCommandInfo::isDisabled, 0);
    EXPECT_TRUE (editor.perform (juce::ApplicationCommandTarget::InvocationInfo (VeskFrameGUI::redoCommand)));
    EXPECT_EQ (instance.product->level, 0.9);

    // With nothing to undo, undo changes nothing.
    history.clear();
    EXPECT_TRUE (editor.perform (invocation));
    EXPECT_EQ (instance.product->level, 0.9);
}

TEST (EditorWindow, FileAndViewCommands)
{
    EditorInstance instance;
    auto& editor = instance.open();
    auto& frame = *instance.frame;
    vesk::test::ChangeCounter changes (frame);

    juce::Array<juce::CommandID> ids;
    editor.getAllCommands (ids);
    EXPECT_EQ (ids, juce::Array<juce::CommandID> ({ 5, 6, 8, 7, 9, 10, 12, 13, 15 }));

    auto run = [&] (int id) { return editor.perform (juce::ApplicationCommandTarget::InvocationInfo (id)); };

    // Full screen twice: the flag returns, and each toggle is announced.
    EXPECT_TRUE (run (VeskFrameGUI::fullScreenCommand));
    EXPECT_TRUE (frame.isFullScreen());
    EXPECT_EQ (changes.flush(), 1);
    EXPECT_TRUE (run (VeskFrameGUI::fullScreenCommand));
    EXPECT_FALSE (frame.isFullScreen());
    EXPECT_EQ (changes.flush(), 1);

    // New and quit reset the product and empty the history; inside a host nothing quits.
    for (int id : { (int) VeskFrameGUI::newCommand, (int) VeskFrameGUI::quitCommand })
    {
        instance.product->editLevel (0.7);
        const int resets = instance.product->resets;
        EXPECT_TRUE (run (id)) << id;
        EXPECT_EQ (instance.product->resets, resets + 1) << id;
        EXPECT_FALSE (frame.getHistory().canUndo()) << id;
    }
    EXPECT_FALSE (juce::MessageManager::getInstance()->hasStopMessageBeenSent());

    for (int id : { (int) VeskFrameGUI::saveAsCommand, (int) VeskFrameGUI::openCommand, (int) VeskFrameGUI::preferencesCommand })
        EXPECT_TRUE (run (id)) << id;

    // The shared commands are described from the command table.
    juce::ApplicationCommandInfo fullScreen (VeskFrameGUI::fullScreenCommand);
    editor.getCommandInfo (VeskFrameGUI::fullScreenCommand, fullScreen);
    EXPECT_EQ (fullScreen.shortName, "toggle fullscreen");
    EXPECT_EQ (fullScreen.categoryName, "view");

    // Ids it does not know go up the component tree; above this editor there is no target.
    EXPECT_FALSE (run (3));
}

TEST (EditorWindow, HandsOutTheFramesLockAndHistory)
{
    EditorInstance instance;
    auto& editor = instance.open();
    juce::Component child;
    editor.getContentView()->addAndMakeVisible (child);

    EXPECT_EQ (&vesk::LockSource::getLock (&child), &instance.frame->getLock());
    EXPECT_EQ (vesk::VeskHistory::getHistory (&child), &instance.frame->getHistory());
    EXPECT_TRUE (editor.hasSlot ("product"));

    editor.getContentView()->removeAllChildren();
}

TEST (EditorWindow, InsideItsOwnWindowTakesTheKeysAndShowsTheCorner)
{
    EditorInstance instance;
    auto& frame = *instance.frame;
    {
        juce::DocumentWindow window ("Testrument", vesk::colourBase, 0, false);
        VeskFrameGUI editor (frame);
        window.setContentNonOwned (&editor, true);

        EXPECT_EQ (editor.getDesktopWindow(), &window);
        EXPECT_TRUE (editor.getResizeCorner().isVisible());
        // And it shows: the window's resizer is drawn over the help bar's corner.
        EXPECT_EQ (editor.getResizeCorner().getAlpha(), 1.0f);
        const auto corner = editor.getResizeCorner().getBounds();
        const auto withCorner = editor.createComponentSnapshot (corner);
        editor.getResizeCorner().setVisible (false);
        EXPECT_GT (vesk::test::countDifferences (withCorner, editor.createComponentSnapshot (corner), 40), 10);
        editor.getResizeCorner().setVisible (true);
        EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), frame.getLook());

        // The shared commands are known to the frame's key mappings from now on.
        EXPECT_NE (frame.getCommandForID (VeskFrameGUI::fullScreenCommand), nullptr);
        EXPECT_EQ (frame.getKeyMappings()->findCommandForKeyPress (juce::KeyPress (juce::KeyPress::F1Key)),
                   VeskFrameGUI::fullScreenCommand);

        // In full screen the corner goes.
        editor.perform (juce::ApplicationCommandTarget::InvocationInfo (VeskFrameGUI::fullScreenCommand));
        frame.dispatchPendingMessages();
        EXPECT_FALSE (editor.getResizeCorner().isVisible());
        editor.perform (juce::ApplicationCommandTarget::InvocationInfo (VeskFrameGUI::fullScreenCommand));
        frame.dispatchPendingMessages();
        EXPECT_TRUE (editor.getResizeCorner().isVisible());

        window.clearContentComponent();
    }

    // Once the last editor has gone, JUCE's own look is the default again.
    EXPECT_NE (&juce::LookAndFeel::getDefaultLookAndFeel(), frame.getLook());
}

// The Standalone's editor shows in its help bar what a listing could not show (its log goes to a
// console its user does not see): names left out of a folder, a preset folder that cannot be
// read. A plug-in's editor leaves the help bar to help.
TEST (EditorWindow, TheStandaloneShowsInItsHelpBarWhatAListingCouldNotShow)
{
    juce::TemporaryFile temp;
    const auto folder = temp.getFile(), locked = folder.getChildFile ("locked");
    ASSERT_TRUE (locked.createDirectory());
    ASSERT_TRUE (vesk::test::writeFileOfBytes (folder, "\xe0 bass.xml", "x"));
    ASSERT_EQ (::chmod (locked.getFullPathName().toRawUTF8(), 0), 0);
    const bool readable = [&] {
        const AsOrdinaryUser user;
        return ::faccessat (AT_FDCWD, locked.getFullPathName().toRawUTF8(), R_OK, AT_EACCESS) == 0;
    }();
    if (readable)
    {
        vesk::test::removeTree (folder);
        GTEST_SKIP() << "this process reads any folder";
    }
    const auto shownText = [] (VeskFrameGUI& editor) {
        auto* label = dynamic_cast<juce::Label*> (editor.getHelpBar()->getChildComponent (0));
        return label != nullptr ? label->getText() : juce::String ("(nothing)");
    };

    struct Listing
    {
        const char* what;
        std::function<void()> list;
        juce::String notice;
    };
    const Listing listings[] = {
        { "names left out",
          [&] {
              for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*.xml"))
                  ADD_FAILURE() << entry.getFile().getFullPathName();
          },
          "names in " + folder.getFullPathName() + " that are not UTF-8 text were left out of its listing: no file can be opened under such a name." },
        { "a preset folder that cannot be read",
          [&] {
              const AsOrdinaryUser user;
              vesk::PresetFolderScan::walk (locked);
          },
          "the folder " + locked.getFullPathName() + " exists but cannot be read: permission denied; nothing in it is listed." },
    };

    for (const auto type : { juce::AudioProcessor::wrapperType_Standalone, juce::AudioProcessor::wrapperType_VST3 })
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (type);
        EditorInstance instance;
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        auto& editor = instance.open();

        for (const auto& listing : listings)
        {
            SCOPED_TRACE (listing.what);
            listing.list();
            vesk::test::pumpPending();
            if (type == juce::AudioProcessor::wrapperType_Standalone)
            {
                EXPECT_EQ (shownText (editor), listing.notice);
                ASSERT_NE (editor.getHelpBar()->getChildComponent (0), nullptr);
                EXPECT_EQ (editor.getHelpBar()->getChildComponent (0)->getBounds(), juce::Rectangle<int> (0, 0, 800, 18));
            }
            else
            {
                EXPECT_EQ (shownText (editor), "(nothing)");
            }
        }
    }
    ::chmod (locked.getFullPathName().toRawUTF8(), 0755);
    vesk::test::removeTree (folder);
}

// A menu open over the editor goes with it, at once, whether it is attached to a view inside the
// editor (JUCE lets such a menu go only once the pointer has been over it) or to nothing (the
// settings' question before overwriting the default state).
TEST (EditorWindow, AMenuOpenOverItGoesWithIt)
{
    if (! vesk::test::hasDisplay())
        QUELIX_SKIP_WITHOUT_DISPLAY() << "the menu needs a display";

    const auto menuShows = [] { return vesk::test::findOpenMenu() != nullptr; };

    for (const bool attached : { true, false })
    {
        SCOPED_TRACE (attached ? "attached to a view" : "attached to nothing");
        EditorInstance instance;
        auto& editor = instance.open();
        instance.parent.addToDesktop (0);
        instance.parent.setVisible (true);

        juce::PopupMenu menu;
        menu.addItem (1, "overwrite current settings?");
        int answer = -1;
        menu.showMenuAsync (attached ? juce::PopupMenu::Options().withTargetComponent (editor.getContentView()) : juce::PopupMenu::Options(),
                            [&answer] (int result) { answer = result; });
        ASSERT_TRUE (vesk::test::pumpUntil (menuShows));

        instance.editor.reset();
        EXPECT_FALSE (menuShows()) << "the menu outlived the editor";
        vesk::test::pumpPending();
        EXPECT_EQ (answer, 0);
    }
}

TEST (EditorWindow, PaintsItsParts)
{
    EditorInstance instance ({ true, {}, true, true, true });
    auto& editor = instance.open();
    instance.product->editLevel (0.8, "raise level");
    instance.frame->getHistory().dispatchPendingMessages();
    const auto picture = savePicture (editor, "editor-window");

    // The undo button names the edit in white; the empty content shows the editor's base colour;
    // the help bar's bevel is lighter than the base at its top and darker at its bottom.
    using vesk::test::countPixelsNear;
    auto& undo = dynamic_cast<vesk::FrameToolbar*> (editor.getToolbar())->getUndoPanel().getUndoButton();
    EXPECT_EQ (undo.getButtonText(), "undo: raise level");
    EXPECT_GT (countPixelsNear (picture, editor.getLocalArea (&undo, undo.getLocalBounds()), vesk::colourWhite, 60), 50);
    const auto content = editor.getContentView()->getBounds();
    EXPECT_EQ (countPixelsNear (picture, content, vesk::colourBase, 2), content.getWidth() * content.getHeight());
    const auto help = editor.getHelpBar()->getBounds();
    const auto brightness = [&] (int y) { return picture.getPixelAt (help.getCentreX(), y).getBrightness(); };
    EXPECT_GT (brightness (help.getY()), vesk::colourBase.getBrightness() + 0.05f);
    EXPECT_LT (brightness (help.getBottom() - 1), vesk::colourBase.getBrightness() - 0.05f);
}
} // namespace

namespace
{
// On screen the editor renders through OpenGL where the display offers it, and paints in
// software where no context can be made (run once more on a display without GLX, with
// QUELIX_EXPECT_NO_OPENGL set).
TEST (EditorWindow, RendersOnScreenWithOrWithoutOpenGL)
{
    if (! vesk::test::hasDisplay())
        QUELIX_SKIP_WITHOUT_DISPLAY() << "needs a display";

    EditorInstance instance;
    VeskFrameGUI::setOpenGLEnabled (true);
    VeskFrameGUI editor (*instance.frame);
    VeskFrameGUI::setOpenGLEnabled (false);

    editor.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    editor.setVisible (true);
    const bool expectOpenGL = std::getenv ("QUELIX_EXPECT_NO_OPENGL") == nullptr;

    vesk::test::pumpUntil ([&] { return editor.isShowing(); });
    vesk::test::pumpPending();
    EXPECT_EQ (editor.isUsingOpenGL(), expectOpenGL);
    EXPECT_EQ (editor.getBounds().getWidth(), 800);

    // Either way the editor paints its parts.
    const auto image = editor.createComponentSnapshot (editor.getLocalBounds());
    EXPECT_EQ (image.getPixelAt (400, 300).withAlpha ((juce::uint8) 255), vesk::colourBase);

    editor.removeFromDesktop();
}
} // namespace
