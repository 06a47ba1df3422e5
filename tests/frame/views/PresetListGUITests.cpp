#include "tests/frame/views/EditorFixtures.h"
#include "tests/support/HostDisplayRecorder.h"
#include "tests/support/LogCatcher.h"
#include "tests/support/MouseEvents.h"
#include "tests/support/PeerMouse.h"
#include "tests/support/PixelChecks.h"
#include "tests/support/StderrCatcher.h"
#include "tests/support/TestOutput.h"
#include "tests/support/TextPixels.h"
#include "tests/support/WantSkips.h"
#include "tests/support/WindowSystem.h"

#include "frame/views/FrameToolbar.h"
#include "frame/views/PresetListGUI.h"
#include "framework/gui/EditorAlert.h"
#include "framework/gui/FrubelLook.h"
#include "framework/objects/BoundedFile.h"
#include "framework/gui/MarduneTreeItemDragAndDropComponent.h"

#include <atomic>
#include <thread>

using namespace frame_test;
using vesk::PresetListGUI;

namespace
{
// An editor whose product keeps presets, with the toolbar's preset bar at hand.
struct PresetBarTest : ::testing::Test
{
    PresetBarTest()
    {
        instance.open().setSize (600, 400);
        bar = dynamic_cast<vesk::FrameToolbar*> (instance.editor->getToolbar())->getPresetBar();
    }

    vesk::PresetListBase& list() { return *instance.product->presetList; }

    // A preset file of the product holding level.
    juce::File writePreset (const juce::String& folder, const juce::String& name, double level)
    {
        instance.product->level = level;
        std::unique_ptr<vesk::Preset> preset (instance.product->createPreset());
        preset->setName (name);
        auto file = list().getUserFolder().getParentDirectory().getChildFile (folder).getChildFile (name + ".xml");
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (vesk::writePresetXml (preset->getElement(), file));
        return file;
    }

    void refresh()
    {
        instance.frame->getHistory().dispatchPendingMessages();
        list().dispatchPendingMessages();
    }

    // Puts the editor's parent on the screen at (40, 40), as a host's window would hold it.
    void showOnScreen()
    {
        instance.parent.setTopLeftPosition (40, 40);
        instance.parent.addToDesktop (0);
        instance.parent.setVisible (true);
        vesk::test::pumpPending();
    }

    // Clicks the bar's save button and saves under the name typed in the dialog that opens.
    void saveAs (const juce::String& name)
    {
        bar->getSaveButton().triggerClick();
        juce::FileBrowserComponent* browser = nullptr;
        ASSERT_TRUE (vesk::test::pumpUntil ([&browser] {
            browser = find<juce::FileBrowserComponent> (juce::Component::getCurrentlyModalComponent());
            return browser != nullptr;
        }));
        find<juce::TextEditor> (browser, [] (juce::TextEditor& e) { return ! e.isReadOnly(); })->setText (name);
        find<juce::TextButton> (juce::Component::getCurrentlyModalComponent(),
                                [] (juce::TextButton& b) { return b.getButtonText().equalsIgnoreCase ("save"); })
            ->triggerClick();
    }

    // The windows on the screen now that are not the editor's.
    static juce::Array<juce::Component*> otherWindows (juce::Component& editorWindow)
    {
        juce::Array<juce::Component*> windows;
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* c = desktop.getComponent (i); c != &editorWindow && c->isShowing())
                windows.add (c);
        return windows;
    }

    // The first component of type T below root (root included) for which accept holds.
    template <class T>
    static T* find (juce::Component* root, std::function<bool (T&)> accept = [] (T&) { return true; })
    {
        if (root == nullptr)
            return nullptr;
        if (auto* t = dynamic_cast<T*> (root); t != nullptr && accept (*t))
            return t;
        for (auto* child : root->getChildren())
            if (auto* found = find<T> (child, accept))
                return found;
        return nullptr;
    }

    // The centre of c in the editor's parent (the window's own coordinates).
    juce::Point<float> centreOf (juce::Component& c)
    {
        return instance.parent.getLocalPoint (&c, c.getLocalBounds().getCentre()).toFloat();
    }

    EditorInstance instance { { true, {}, true, true, true } };
    PresetListGUI* bar = nullptr;
};

TEST_F (PresetBarTest, LaysOutSixControlsInOneRow)
{
    using R = juce::Rectangle<int>;
    struct Case
    {
        int width;
        int nameWidth;
    };

    for (auto c : { Case { 240, 150 }, Case { 90, 0 }, Case { 60, 0 } })
    {
        bar->setSize (c.width, 18);
        int x = 0;
        for (auto* b : std::initializer_list<juce::Component*> { &bar->getPreviousButton(), &bar->getLoadButton(), &bar->getNameButton(),
                                                                 &bar->getSnapshotButton(), &bar->getSaveButton(), &bar->getNextButton() })
        {
            const int w = b == &bar->getNameButton() ? c.nameWidth : 18;
            EXPECT_EQ (b->getBounds(), R (x, 0, w, 18)) << c.width << " " << b->getName();
            x += w;
        }
    }
}

TEST_F (PresetBarTest, ShowsTheListsState)
{
    // No preset files: nothing to step to, no preset selected.
    EXPECT_FALSE (bar->getNextButton().isEnabled());
    EXPECT_FALSE (bar->getPreviousButton().isEnabled());
    EXPECT_EQ (bar->getNameButton().getButtonText(), "(select preset)");

    const auto first = writePreset ("user", "first", 0.25);
    writePreset ("user", "second", 0.75);
    instance.product->level = 0.5;

    // Loading a file is one step; the name is bright while the state equals the file.
    ASSERT_TRUE (bar->openPresetFile (first));
    refresh();
    EXPECT_EQ (instance.product->level, 0.25);
    EXPECT_EQ (bar->getNameButton().getButtonText(), "first");
    EXPECT_EQ (bar->getNameButton().getAlpha(), 1.0f);
    EXPECT_TRUE (bar->getNextButton().isEnabled());
    EXPECT_FALSE (bar->getPreviousButton().isEnabled());
    EXPECT_EQ (instance.frame->getHistory().getUndoDescription(), "change preset");

    // An edit dims the name; its undo brightens it again.
    instance.product->editLevel (0.3);
    refresh();
    EXPECT_NEAR (bar->getNameButton().getAlpha(), 0.5f, 0.01f);
    instance.frame->getHistory().undo();
    refresh();
    EXPECT_EQ (bar->getNameButton().getAlpha(), 1.0f);

    // Next steps to the second file as one undo step.
    bar->getNextButton().triggerClick();
    vesk::test::pumpPending();
    refresh();
    EXPECT_EQ (instance.product->level, 0.75);
    EXPECT_EQ (bar->getNameButton().getButtonText(), "second");
    EXPECT_TRUE (bar->getPreviousButton().isEnabled());
    instance.frame->getHistory().undo();
    EXPECT_EQ (instance.product->level, 0.25);
}

// A VST3 host on Linux has the editor built on a thread of its own while it holds the message
// thread's lock, before it attaches the editor to its window and its run loop. The bar reads the
// preset folders on the message thread all the same (JUCE's debug build asserts it), and shows
// what it read once that thread has looked.
TEST_F (PresetBarTest, BuiltOnAHostThreadUnderTheMessageThreadsLockReadsTheFoldersOnTheMessageThread)
{
    const auto first = writePreset ("user", "first", 0.25);
    writePreset ("user", "second", 0.75);
    ASSERT_TRUE (bar->openPresetFile (first));
    refresh();

    std::unique_ptr<PresetListGUI> built;
    juce::String written;
    {
        StderrCatcher stderrCatcher;
        std::atomic<bool> done { false };
        std::thread host ([&] {
            const juce::MessageManagerLock lock;
            built = std::make_unique<PresetListGUI> (&list(), nullptr);
            done = true;
        });
        EXPECT_TRUE (vesk::test::pumpUntil ([&] { return done.load(); }));
        host.join();
        written = stderrCatcher.text();
    }
    EXPECT_FALSE (written.contains ("Assertion failure")) << written;

    vesk::test::pumpPending();
    EXPECT_TRUE (built->getNextButton().isEnabled());
    EXPECT_FALSE (built->getPreviousButton().isEnabled());
    EXPECT_EQ (built->getNameButton().getButtonText(), "first");
}

// A preset whose name holds line breaks shows its name on one line.
TEST_F (PresetBarTest, ShowsANameHoldingLineBreaksOnOneLine)
{
    ASSERT_TRUE (bar->openPresetFile (writePreset ("user", "two\nlines\r\nand\tmore", 0.25)));
    refresh();
    EXPECT_EQ (bar->getNameButton().getButtonText(), "two lines and more");
}

// Every preset the bar applies is one named step. The product records its "level" in the history
// when it is given one, but not its "note" (as the instrument records its time but not its
// sample): the undo of the step must bring back both, and the current preset, and the redo the
// preset again.
TEST_F (PresetBarTest, EachPresetItAppliesIsOneUndoStep)
{
    auto& product = *instance.product;
    auto& history = instance.frame->getHistory();
    const auto presetFile = [&] (const juce::String& name, double level) {
        product.note = name;
        return writePreset ("user", name, level);
    };
    const auto a = presetFile ("a", 0.2), b = presetFile ("b", 0.8);
    product.level = 0.9;
    product.note = "snapshot";
    list().takeSnapshot();

    struct Case
    {
        const char* what;
        juce::File start;
        std::function<void()> step;
        const char* name;
        double level;
        juce::String note, current;
    };
    const Case cases[] = {
        { "the menu", a, [&] { history.beginNewTransaction ("change preset"); list().presetChosen (b, &history, {}); }, "change preset", 0.8, "b", "b" },
        { "next", a, [&] { bar->buttonClicked (&bar->getNextButton()); }, "change preset", 0.8, "b", "b" },
        { "previous", b, [&] { bar->buttonClicked (&bar->getPreviousButton()); }, "change preset", 0.2, "a", "a" },
        { "the open button", a, [&] { bar->openPresetFile (b); }, "change preset", 0.8, "b", "b" },
        { "a drop", a, [&] {
              auto* payload = vesk::MarduneTreeItemDragAndDropComponent::beginNewPayload();
              vesk::SimpleTaggedItem tag (b.getFullPathName(), "Testrument", "tag");
              payload->addObject (&tag);
              bar->itemDropped (0, 0, payload);
              payload->clear();
          }, "load preset", 0.8, "b", "b" },
        { "a snapshot", a, [&] { bar->snapshotChosen (1, false); }, "load snapshot", 0.9, "snapshot", "a" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        history.clear();
        list().setCurrentPreset (std::make_unique<vesk::Preset> (c.start), nullptr);
        product.note = "edited";
        product.editLevel (0.6, "edit");
        const auto current = list().getCurrentPresetName();

        c.step();
        EXPECT_EQ (history.getUndoDescription(), c.name);
        EXPECT_EQ (product.level, c.level);
        EXPECT_EQ (product.note, c.note);
        EXPECT_EQ (list().getCurrentPresetName(), c.current);

        ASSERT_TRUE (history.undo());
        EXPECT_EQ (history.getUndoDescription(), "edit");
        EXPECT_EQ (product.level, 0.6);
        EXPECT_EQ (product.note, "edited");
        EXPECT_EQ (list().getCurrentPresetName(), current);
        EXPECT_EQ (list().getCurrentPresetFile().getFullPathName(), c.start.getFullPathName());

        ASSERT_TRUE (history.redo());
        EXPECT_EQ (product.level, c.level);
        EXPECT_EQ (product.note, c.note);
        EXPECT_EQ (list().getCurrentPresetName(), c.current);
        EXPECT_FALSE (history.canRedo());
    }
}

// A preset opened from a file is kept by its step: a redo applies what was opened, whether the
// file is gone since or holds another preset, and the history keeps every step.
TEST_F (PresetBarTest, ARedoAppliesWhatWasOpenedWhateverBecameOfTheFile)
{
    auto& history = instance.frame->getHistory();
    auto& product = *instance.product;
    struct Case
    {
        const char* what;
        std::function<void (const juce::File&)> change;
    };
    const Case cases[] = {
        { "the file replaced", [&] (const juce::File&) {
              const auto level = product.level;
              writePreset ("user", "b", 0.1);
              product.level = level;
          } },
        { "the file removed", [] (const juce::File& f) { ASSERT_TRUE (f.deleteFile()); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        history.clear();
        const auto b = writePreset ("user", "b", 0.8);
        product.level = 0.5;
        product.editLevel (0.3, "edit");

        ASSERT_TRUE (bar->openPresetFile (b));
        EXPECT_EQ (product.level, 0.8);
        ASSERT_TRUE (history.undo());
        EXPECT_EQ (product.level, 0.3);

        c.change (b);
        ASSERT_TRUE (history.redo());
        EXPECT_EQ (product.level, 0.8);
        EXPECT_EQ (list().getCurrentPresetName(), "b");
        EXPECT_EQ (list().getCurrentPresetFile(), b);

        // Both steps are still there.
        EXPECT_EQ (history.getUndoDescription(), "change preset");
        ASSERT_TRUE (history.undo());
        EXPECT_EQ (product.level, 0.3);
        ASSERT_TRUE (history.undo());
        EXPECT_EQ (product.level, 0.5);
        EXPECT_FALSE (history.canUndo());
    }
}

// Every road by which the bar takes a preset file refuses a file that is no preset of the product
// the same way: nothing changes, one line in the log says why, and an alert over the editor, no
// wider than it, says the same.
TEST_F (PresetBarTest, ARefusedFileSaysItsOneReasonOnceInTheLogAndOverTheEditor)
{
    const auto folder = list().getUserFolder();
    folder.createDirectory();
    const auto write = [&folder] (const juce::String& name, const juce::String& text) {
        const auto f = folder.getChildFile (name);
        f.replaceWithText (text);
        return f;
    };
    const auto foreign = write ("other.xml", "<preset type=\"Otherthing\" name=\"x\" level=\"0.9\"/>");
    const auto notXml = write ("noise.xml", "this is not xml");
    const auto deep = write ("deep.xml", "<preset type=\"Testrument\" name=\"deep\">" + juce::String::repeatedString ("<a>", 10000)
                                             + juce::String::repeatedString ("</a>", 10000) + "</preset>");
    const auto large = write ("large.xml", "<preset type=\"Testrument\" name=\"" + juce::String::repeatedString (">", 6 << 20) + "\"/>");
    const auto wav = folder.getChildFile ("loop.wav");
    wav.replaceWithData ("RIFF\x24\0\0\0WAVEfmt ", 16);

    const auto open = [this] (const juce::File& f) { bar->openPresetFile (f); };
    const auto menu = [this] (const juce::File& f) {
        instance.frame->getHistory().beginNewTransaction ("change preset");
        list().presetChosen (f, &instance.frame->getHistory(), {}, bar->refusalOfMenuChoice());
    };
    const auto drop = [this] (const juce::String& tagType, const juce::File& f) {
        auto* payload = vesk::MarduneTreeItemDragAndDropComponent::beginNewPayload();
        vesk::SimpleTaggedItem tag (f.getFullPathName(), tagType, "tag");
        if (tagType.isNotEmpty())
            payload->addObject (&tag);
        else
            payload->addFile (f.getFullPathName());
        bar->itemDropped (0, 0, payload);
        payload->clear();
    };
    const auto dropTag = [&drop] (const juce::File& f) { drop ("Testrument", f); };
    const auto dropFile = [&drop] (const juce::File& f) { drop ({}, f); };

    struct Case
    {
        const char* what;
        std::function<void (const juce::File&)> act;
        juce::File file;
        juce::String title, done, why;
    };
    const juce::String notAPreset = "it is not a preset of Testrument";
    const Case cases[] = {
        { "open: another product's", open, foreign, "open preset", "opened", notAPreset },
        { "open: not XML", open, notXml, "open preset", "opened", "it is not well-formed XML" },
        { "open: missing", open, folder.getChildFile ("missing.xml"), "open preset", "opened", "it does not exist" },
        { "open: nested 10,000 deep", open, deep, "open preset", "opened", "its elements nest deeper than 256 levels" },
        { "open: too large once written back", open, large, "open preset", "opened", "written back it takes " },
        { "menu: nested 10,000 deep", menu, deep, "load preset", "loaded", "its elements nest deeper than 256 levels" },
        { "menu: too large once written back", menu, large, "load preset", "loaded", "written back it takes " },
        { "dropped tag: another product's", dropTag, foreign, "load preset", "loaded", notAPreset },
        { "dropped tag: nested 10,000 deep", dropTag, deep, "load preset", "loaded", "its elements nest deeper than 256 levels" },
        { "dropped file: another product's", dropFile, foreign, "load preset", "loaded", notAPreset },
        { "dropped file: a sound", dropFile, wav, "load preset", "loaded", notAPreset },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        LogCatcher log;
        c.act (c.file);

        EXPECT_EQ (instance.product->level, 0.5);
        EXPECT_FALSE (instance.frame->getHistory().canUndo());
        EXPECT_EQ (list().getCurrentPreset(), nullptr);

        ASSERT_EQ (log.lines.size(), 1) << log.lines.joinIntoString ("\n");
        const auto logged = "Quelix: " + c.file.getFullPathName() + " was ignored: " + c.why;
        EXPECT_TRUE (log.lines[0].startsWith (logged)) << log.lines[0];
        const auto why = log.lines[0].fromFirstOccurrenceOf (" was ignored: ", false, false).dropLastCharacters (1);

        auto* alert = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
        ASSERT_NE (alert, nullptr);
        EXPECT_EQ (alert->getName(), c.title);
        EXPECT_EQ (alert->getParentComponent(), instance.editor.get());
        EXPECT_TRUE (instance.editor->getLocalBounds().contains (alert->getBounds())) << alert->getBounds().toString();
        EXPECT_EQ (alert->getDescription().replaceCharacter ('\n', ' '),
                   c.title + ". \"" + c.file.getFileName() + "\" was not " + c.done + ": " + why + ".");
        EXPECT_TRUE (answerAlert (1));
    }
}

// A name too long for a file fails with the reason, in an alert that fits the editor even at its
// narrowest; a name of the longest a file's may be is saved.
TEST_F (PresetBarTest, SavingUnderANameTooLongForAFileSaysWhyInAnAlertThatFitsTheEditor)
{
    if (! vesk::test::hasDisplay())
        QUELIX_SKIP_WITHOUT_DISPLAY() << "the save dialog needs a display";

    showOnScreen();
    struct Case
    {
        int editorWidth;
        int nameLength;
        bool saved;
    };
    for (const auto& c : { Case { 800, 252, false }, Case { vesk::VeskFrameGUI::minimumWidth, 252, false }, Case { 800, 251, true } })
    {
        SCOPED_TRACE (juce::String (c.editorWidth) + " " + juce::String (c.nameLength));
        instance.editor->setSize (c.editorWidth, 400);
        const auto name = juce::String::repeatedString ("n", c.nameLength);
        LogCatcher log;

        ASSERT_NO_FATAL_FAILURE (saveAs (name));

        if (c.saved)
        {
            ASSERT_TRUE (vesk::test::pumpUntil ([&] { return list().getCurrentPresetName() == name; }));
            EXPECT_TRUE (list().getUserFolder().getChildFile (name + ".xml").existsAsFile());
            EXPECT_TRUE (log.lines.isEmpty()) << log.lines.joinIntoString ("\n");
            continue;
        }

        ASSERT_TRUE (vesk::test::pumpUntil ([] { return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent()) != nullptr; }));
        auto* alert = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
        const auto why = juce::String ("its file name would take 256 bytes, and a file name may take at most 255");
        ASSERT_EQ (log.lines.size(), 1);
        EXPECT_EQ (log.lines[0], "Quelix: the preset " + vesk::quoteForLog (list().getUserFolder().getChildFile (name + ".xml").getFullPathName())
                                     + " was not saved: " + why + ".");
        EXPECT_EQ (alert->getName(), "save preset");
        // The message, its name shortened, broken into lines (between words, and inside a word
        // too long for a line).
        const auto message = alert->getDescription().fromFirstOccurrenceOf ("save preset. ", false, false);
        const auto shown = "\"" + vesk::shownName (name + ".xml") + "\" was not saved: " + why + ".";
        EXPECT_EQ (message.removeCharacters ("\n "), shown.removeCharacters (" ")) << message;

        // Inside the editor, and every line of its text narrower than the alert.
        EXPECT_EQ (alert->getParentComponent(), instance.editor.get());
        EXPECT_TRUE (instance.editor->getLocalBounds().contains (alert->getBounds())) << alert->getBounds().toString();
        const auto font = alert->getLookAndFeel().getAlertWindowMessageFont();
        for (const auto& line : juce::StringArray::fromLines (message))
            EXPECT_LE (font.getStringWidthFloat (line), (float) alert->getWidth() - 20.0f) << line;

        // The picture shows the alert's text within it, on the alert's own colour.
        const auto picture = savePicture (*instance.editor, "preset-bar-save-refused-" + juce::String (c.editorWidth));
        const auto area = vesk::test::areaIn (*instance.editor, *alert);
        EXPECT_GE (vesk::test::readText (picture, area.reduced (4)).contrast, 4.5);
        // Its height is its text's: not cut to what the editor leaves.
        EXPECT_LT (alert->getHeight(), instance.editor->getHeight() - 50);
        EXPECT_EQ (vesk::test::readText (picture, area.withX (area.getRight()).withWidth (instance.editor->getWidth() - area.getRight())).lines.size(), 0)
            << "no text beside the alert";

        EXPECT_TRUE (answerAlert (1));
        EXPECT_NE (list().getCurrentPresetName(), name);
    }

    instance.parent.removeFromDesktop();
    vesk::test::pumpPending();
}

// Both menus of the bar open where the click was: the preset menu from a click on the name, the
// snapshot menu from a pop-up click on the snapshot button.
TEST_F (PresetBarTest, MenusOpenAtTheClick)
{
    if (! vesk::test::hasDisplay())
        QUELIX_SKIP_WITHOUT_DISPLAY() << "menus need a display";

    writePreset ("user", "one", 0.5);
    bar->mouseUp (vesk::test::mouseEventOn (bar->getSnapshotButton())); // a snapshot to list
    showOnScreen();
    const vesk::test::PeerMouse mouse (instance.parent);

    struct Case
    {
        const char* what;
        juce::Component& button;
        juce::Point<float> offset;
        juce::ModifierKeys press;
    };
    const Case cases[] = {
        { "preset menu", bar->getNameButton(), { -20.0f, 3.0f }, juce::ModifierKeys::leftButtonModifier },
        { "preset menu", bar->getNameButton(), { 25.0f, -4.0f }, juce::ModifierKeys::leftButtonModifier },
        { "snapshot menu", bar->getSnapshotButton(), { -3.0f, 2.0f }, juce::ModifierKeys::rightButtonModifier },
        { "snapshot menu", bar->getSnapshotButton(), { 4.0f, -3.0f }, juce::ModifierKeys::rightButtonModifier },
    };
    for (const auto& c : cases)
    {
        const auto at = centreOf (c.button) + c.offset;
        SCOPED_TRACE (juce::String (c.what) + " at " + at.toString());
        mouse (at.x, at.y);
        mouse (at.x, at.y, c.press);
        mouse (at.x, at.y);

        ASSERT_TRUE (vesk::test::pumpUntil ([this] { return otherWindows (instance.parent).size() == 1; }));
        const auto menu = otherWindows (instance.parent).getFirst()->getScreenBounds();
        const auto click = instance.parent.localPointToGlobal (at).roundToInt();
        // The menu's corner lies at the click (below and to the right of it, where there is room).
        EXPECT_LE (std::abs (menu.getX() - click.x), 2) << menu.toString() << " " << click.toString();
        EXPECT_LE (std::abs (menu.getY() - click.y), 2) << menu.toString() << " " << click.toString();

        EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
        ASSERT_TRUE (vesk::test::pumpUntil ([this] { return otherWindows (instance.parent).isEmpty(); }));
    }

    instance.parent.removeFromDesktop();
    vesk::test::pumpPending();
}

// Saving from a factory preset ("init") offers its name in the user folder; a file that can't be
// written is reported, and nothing is taken as saved.
TEST_F (PresetBarTest, SavingFromInitStartsInTheUserFolderAndSaysWhenItFails)
{
    if (! vesk::test::hasDisplay())
        QUELIX_SKIP_WITHOUT_DISPLAY() << "the save dialog needs a display";

    instance.product->level = 0.5;
    std::unique_ptr<vesk::Preset> init (instance.product->createPreset());
    init->setName ("init");
    const auto initFile = list().getInitPresetFile();
    ASSERT_TRUE (initFile.getParentDirectory().createDirectory());
    ASSERT_TRUE (vesk::writePresetXml (init->getElement(), initFile));
    list().loadInitPreset();
    ASSERT_EQ (list().getCurrentPresetFile(), initFile);
    showOnScreen();
    HostDisplayRecorder host;
    instance.frame->juce::AudioProcessor::addListener (&host);

    bar->getSaveButton().triggerClick();
    juce::FileBrowserComponent* browser = nullptr;
    ASSERT_TRUE (vesk::test::pumpUntil ([&browser] {
        browser = find<juce::FileBrowserComponent> (juce::Component::getCurrentlyModalComponent());
        return browser != nullptr;
    }));
    EXPECT_EQ (browser->getRoot(), list().getUserFolder());
    EXPECT_EQ (browser->getSelectedFile (0), list().getUserFolder().getChildFile ("init.xml"));

    // A name that leads into a file rather than a folder can't be written.
    const auto blocked = list().getUserFolder().getChildFile ("plain-file");
    blocked.replaceWithText ("x");
    auto* nameBox = find<juce::TextEditor> (browser, [] (juce::TextEditor& e) { return ! e.isReadOnly(); });
    ASSERT_NE (nameBox, nullptr);
    nameBox->setText (blocked.getChildFile ("p.xml").getFullPathName());
    ASSERT_EQ (browser->getSelectedFile (0), blocked.getChildFile ("p.xml"));

    auto* saveButton = find<juce::TextButton> (juce::Component::getCurrentlyModalComponent(),
                                               [] (juce::TextButton& b) { return b.getButtonText().equalsIgnoreCase ("save"); });
    ASSERT_NE (saveButton, nullptr);
    saveButton->triggerClick();
    ASSERT_TRUE (vesk::test::pumpUntil ([] { return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent()) != nullptr; }));
    auto* alert = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    // The report (one button), not the question before replacing a file (two).
    EXPECT_EQ (alert->getName(), "save preset");
    EXPECT_EQ (alert->getNumButtons(), 1);
    EXPECT_TRUE (answerAlert (1));
    EXPECT_EQ (list().getCurrentPresetFile(), initFile);
    EXPECT_FALSE (blocked.getChildFile ("p.xml").exists());

    // A preset saved becomes the current one, which the host saves: it is told, though the
    // history records nothing.
    vesk::test::pumpPending();
    EXPECT_TRUE (host.changes.empty()) << "told of a save that failed";
    ASSERT_NO_FATAL_FAILURE (saveAs ("mine"));
    EXPECT_TRUE (vesk::test::pumpUntil ([&] { return list().getCurrentPresetName() == "mine"; }));
    vesk::test::pumpPending();
    EXPECT_EQ (host.changes.size(), 1u);
    EXPECT_FALSE (instance.frame->getHistory().canUndo());
    instance.frame->juce::AudioProcessor::removeListener (&host);

    instance.parent.removeFromDesktop();
    vesk::test::pumpPending();
}

// Saving under a name whose preset file exists asks before replacing it; the question, still open
// when the instance goes, goes with it.
TEST_F (PresetBarTest, TheQuestionBeforeReplacingAPresetGoesWithTheInstance)
{
    if (! vesk::test::hasDisplay())
        QUELIX_SKIP_WITHOUT_DISPLAY() << "the save dialog needs a display";

    writePreset ("user", "mine", 0.8);
    showOnScreen();

    // The name typed without its extension leads to the file that exists.
    ASSERT_NO_FATAL_FAILURE (saveAs ("mine"));
    juce::Component::SafePointer<juce::AlertWindow> question;
    ASSERT_TRUE (vesk::test::pumpUntil ([&question] {
        question = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
        return question != nullptr;
    }));
    EXPECT_EQ (question->getNumButtons(), 2);

    instance.editor.reset();
    instance.frame.reset();
    EXPECT_EQ (question.getComponent(), nullptr) << "the question outlived its instance";
    vesk::test::pumpPending();
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}

TEST_F (PresetBarTest, Snapshots)
{
    // A plain click takes a snapshot and shows nothing.
    for (double level : { 0.1, 0.2, 0.3 })
    {
        instance.product->level = level;
        bar->mouseUp (vesk::test::mouseEventOn (bar->getSnapshotButton()));
    }
    ASSERT_EQ (list().getSnapshots().size(), 3);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);

    auto menuItems = [this] (bool deleteMode) {
        juce::StringArray items;
        const auto menu = bar->createSnapshotMenu (deleteMode);
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            items.add (juce::String (it.getItem().itemID) + (it.getItem().isTicked ? "*" : ""));
        return items.joinIntoString (" ");
    };
    auto levels = [this] {
        juce::StringArray result;
        for (auto* s : list().getSnapshots())
            result.add (juce::String (s->getElement().getDoubleAttribute ("level")));
        return result.joinIntoString (" ");
    };

    // Newest first; in delete mode the middle one goes without an undo step.
    EXPECT_EQ (menuItems (true), "3 2 1");
    bar->snapshotChosen (2, true);
    EXPECT_EQ (levels(), "0.1 0.3");
    EXPECT_EQ (menuItems (false), "2 1");
    EXPECT_FALSE (instance.frame->getHistory().canUndo());

    // Loading a snapshot is one step "load snapshot".
    bar->snapshotChosen (1, false);
    EXPECT_EQ (instance.product->level, 0.1);
    EXPECT_EQ (instance.frame->getHistory().getUndoDescription(), "load snapshot");

    // The tick marks snapshots holding the current preset's state, whatever their time.
    const auto file = writePreset ("user", "low", 0.1);
    ASSERT_TRUE (bar->openPresetFile (file));
    EXPECT_EQ (menuItems (false), "2 1*");

    // Nothing chosen, or an id outside the list, changes nothing.
    bar->snapshotChosen (0, true);
    bar->snapshotChosen (7, true);
    EXPECT_EQ (list().getSnapshots().size(), 2);
}

// The menu as the look draws it: the item holding the current preset's state shows the tick (a
// menu item draws its icon in the tick's place, so that item has none); the others show the
// icon of what choosing them does.
TEST_F (PresetBarTest, SnapshotMenuDrawsTheTick)
{
    for (double level : { 0.1, 0.2 })
    {
        instance.product->level = level;
        bar->mouseUp (vesk::test::mouseEventOn (bar->getSnapshotButton()));
    }
    ASSERT_TRUE (bar->openPresetFile (writePreset ("user", "low", 0.1)));

    vesk::FrubelLook look;
    constexpr int w = 160, h = 22;
    const auto white = look.findColour (juce::PopupMenu::textColourId);
    auto paintRow = [&] (const juce::String& text, bool ticked, const juce::Drawable* icon) {
        juce::Image row (juce::Image::ARGB, w, h, true);
        juce::Graphics g (row);
        look.drawPopupMenuBackground (g, w, h);
        look.drawPopupMenuItem (g, { 0, 0, w, h }, false, true, false, ticked, false, text, {}, icon, &white);
        return row;
    };
    // Pixels that differ in the square left of the text, where the tick or the icon goes.
    auto differences = [] (const juce::Image& a, const juce::Image& b) {
        int count = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < h + 3; ++x)
                count += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
        return count;
    };

    for (bool deleteMode : { false, true })
    {
        SCOPED_TRACE (deleteMode ? "delete mode" : "load mode");
        const auto menu = bar->createSnapshotMenu (deleteMode);
        const auto icon = vesk::SVGIcon::createDrawable (deleteMode ? "delete" : "snapshot", false);
        juce::Image picture (juce::Image::ARGB, w, 2 * h, true);
        juce::Graphics g (picture);
        int y = 0, ticked = 0;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next(); y += h)
        {
            const auto& item = it.getItem();
            const auto row = paintRow (item.text, item.isTicked, item.image.get());
            g.drawImageAt (row, 0, y);

            const auto blank = paintRow (item.text, false, nullptr);
            EXPECT_GT (differences (row, blank), 12) << item.text << ": nothing drawn beside the text";
            if (item.isTicked)
            {
                ++ticked;
                EXPECT_EQ (differences (row, paintRow (item.text, true, nullptr)), 0) << item.text << ": not the tick";
                EXPECT_GT (differences (row, paintRow (item.text, true, icon.get())), 12) << item.text << ": the icon hides the tick";
            }
            else
            {
                EXPECT_EQ (differences (row, paintRow (item.text, false, icon.get())), 0) << item.text << ": not the icon";
            }
        }
        EXPECT_EQ (ticked, 1);
        vesk::test::writePng (picture, deleteMode ? "snapshot-menu-delete" : "snapshot-menu");
    }
}

TEST_F (PresetBarTest, DropsLoadOnlyTheProductsPresets)
{
    const auto own = writePreset ("user", "dropped", 0.8);
    const auto foreign = list().getUserFolder().getChildFile ("other.xml");
    foreign.replaceWithText ("<preset type=\"Otherthing\" name=\"x\" level=\"0.9\"/>");
    const auto text = list().getUserFolder().getChildFile ("notes.txt");
    text.replaceWithText ("hello");
    instance.product->level = 0.5;

    struct Case
    {
        const char* what;
        juce::String tagValue, tagType;
        juce::StringArray files;
        bool interested, loads;
    };
    const Case cases[] = {
        { "a tag naming another product's file", foreign.getFullPathName(), "Testrument", {}, true, false },
        { "a tag naming no file", "", "Testrument", {}, true, false },
        { "a tag of another kind", own.getFullPathName(), "sample", {}, false, false },
        { "dropped files that are no presets", {}, {}, { text.getFullPathName(), foreign.getFullPathName() }, false, false },
        { "a dropped preset file", {}, {}, { text.getFullPathName(), own.getFullPathName() }, false, true },
        { "a tag naming a preset", own.getFullPathName(), "testrument", {}, true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        instance.frame->getHistory().clear();
        instance.product->level = 0.5;

        auto* payload = vesk::MarduneTreeItemDragAndDropComponent::beginNewPayload();
        vesk::SimpleTaggedItem tag (c.tagValue, c.tagType, "tag");
        if (c.tagType.isNotEmpty())
            payload->addObject (&tag);
        for (const auto& f : c.files)
            payload->addFile (f);

        EXPECT_EQ (bar->isInterestedInDragSource (payload), c.interested);
        bar->itemDropped (0, 0, payload);
        payload->clear();
        // What was refused is told (see above).
        answerAlert (1);

        EXPECT_EQ (instance.product->level, c.loads ? 0.8 : 0.5);
        EXPECT_EQ (instance.frame->getHistory().canUndo(), c.loads);
        if (c.loads)
        {
            EXPECT_EQ (instance.frame->getHistory().getUndoDescription(), "load preset");
            EXPECT_EQ (list().getCurrentPresetName(), "dropped");
        }
        else
        {
            EXPECT_EQ (list().getCurrentPreset(), nullptr);
        }
    }
}

TEST_F (PresetBarTest, PaintsAsTheUserSeesIt)
{
    writePreset ("user", "warm pad", 0.5);
    ASSERT_TRUE (bar->openPresetFile (list().getUserFolder().getChildFile ("warm pad.xml")));
    refresh();
    bar->setSize (240, 18);
    const auto picture = savePicture (*bar, "preset-bar");

    // The preset's name in white, and an icon on each button that can be used.
    using vesk::test::countPixelsNear;
    EXPECT_GT (countPixelsNear (picture, bar->getNameButton().getBounds(), vesk::colourWhite, 60), 30) << "no name";
    for (auto* button : { &bar->getLoadButton(), &bar->getSnapshotButton(), &bar->getSaveButton() })
        EXPECT_GT (countPixelsNear (picture, button->getBounds(), vesk::colourWhite, 60), 40) << button->getIcon();
}
} // namespace
