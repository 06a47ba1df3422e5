#include "tests/frame/views/EditorFixtures.h"
#include "tests/support/MouseEvents.h"
#include "tests/support/PixelChecks.h"
#include "tests/support/WindowSystem.h"

#include "frame/views/FrameToolbar.h"
#include "frame/views/PresetListGUI.h"
#include "framework/gui/MarduneTreeItemDragAndDropComponent.h"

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

TEST_F (PresetBarTest, OpeningAForeignFileChangesNothing)
{
    const auto foreign = list().getUserFolder().getChildFile ("other.xml");
    foreign.getParentDirectory().createDirectory();
    foreign.replaceWithText ("<preset type=\"Otherthing\" name=\"x\" level=\"0.9\"/>");
    const auto notXml = list().getUserFolder().getChildFile ("noise.xml");
    notXml.replaceWithText ("this is not xml");

    for (const auto& file : { foreign, notXml, list().getUserFolder().getChildFile ("missing.xml") })
    {
        EXPECT_FALSE (bar->openPresetFile (file)) << file.getFileName();
        EXPECT_EQ (instance.product->level, 0.5);
        EXPECT_FALSE (instance.frame->getHistory().canUndo());
        EXPECT_EQ (list().getCurrentPreset(), nullptr);
        // The user is told.
        if (vesk::test::hasDisplay())
        {
            EXPECT_TRUE (answerAlert (1)) << file.getFileName();
        }
    }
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
