#include "framework/gui/FrubelLook.h"
#include "framework/gui/MarduneTreeItemDragAndDropComponent.h"
#include "framework/objects/TaggedItemBase.h"
#include "parameters/TestAudioItems.h"
#include "parameters/SimpleParameter.h"
#include "parameters/views/AudioItemComp.h"
#include "parameters/views/ParameterSlider.h"
#include "tests/parameters/views/ViewFixtures.h"
#include "tests/support/LockProbe.h"

#include <gtest/gtest.h>

namespace vesk
{
namespace
{
using test::TestItem;
using test::TestItemList;

// Every expected box below is written in units of the looks' row height, so the checks hold for
// whatever value rowHeight has.
constexpr int R = rowHeight;

// Three items a, b, c in a list, with a row for each inside an editor stand-in.
struct AudioItemRows : public ::testing::Test
{
    // Row i is placed at y = R * i, so the three rows fill the editor from top to bottom without
    // overlap, and the editor is then sized to R * 3 to hold them.
    AudioItemRows()
    {
        for (auto* name : { "a", "b", "c" })
        {
            auto* item = list.add (name);
            items.add (item);
            auto* row = rows.add (new AudioItemComp (item));
            row->setBounds (0, R * (rows.size() - 1), 200, R);
            // Rows sit inside the editor so their edits can reach editor.history and editor.lock,
            // which later checks read.
            editor.addAndMakeVisible (row);
        }
        editor.setSize (200, R * rows.size());
    }

    juce::Array<ListItem*> selected() { return list.getSelection().getItemArray(); }
    // Clears first so a case never inherits the previous case's selection, then selects the items
    // at the given indices into items.
    void select (std::initializer_list<int> indices)
    {
        list.getSelection().deselectAll();
        for (int i : indices)
            list.getSelection().addToSelection (items[i]);
    }
    juce::Array<ListItem*> itemsAt (std::initializer_list<int> indices)
    {
        juce::Array<ListItem*> result;
        for (int i : indices)
            result.add (items[i]);
        return result;
    }

    // Declared before list because list is built with a pointer to the editor's history, and
    // members are constructed in declaration order.
    test::EditorStandIn editor;
    TestItemList list { &editor.history };
    juce::Array<TestItem*> items;
    // Declared last, so the row components are destroyed before the list and the editor.
    juce::OwnedArray<AudioItemComp> rows;
};

// A box in the single row of height R, starting at x and w wide.
juce::Rectangle<int> box (int x, int w) { return { x, 0, w, R }; }

// A press and release at the centre of c.
void click (juce::Component& c, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    test::Mouse (c).click (c.getLocalBounds().getCentre().toFloat(), mods);
}

TEST (AudioItemRowLayout, ChildrenSitInOneRowOfTheLooksRowHeight)
{
    struct Case { int width; juce::Rectangle<int> mute, solo, label, del; };
    // At width 200 the name label takes what the two leading buttons and the trailing delete
    // button leave: 200 - 3R. The 60 case only adds up for a row height of 18: 18 + 18 + 6 + 18 =
    // 60, with delete at 60 - 18 = 42. At 20 the label has no room, and the delete button follows
    // the solo button at 2R instead of the right edge.
    const Case cases[] = {
        { 200, box (0, R), box (R, R), box (2 * R, 200 - 3 * R), box (200 - R, R) },
        { 60, box (0, R), box (R, R), box (2 * R, 6), box (42, R) },
        { 20, box (0, R), box (R, R), box (2 * R, 0), box (2 * R, R) }, // too narrow: the name shrinks to nothing
    };

    for (const auto& c : cases)
    {
        TestItem item ("drum");
        AudioItemComp row (&item);
        row.setSize (c.width, R);
        SCOPED_TRACE (c.width);
        EXPECT_EQ (row.getMuteButton().getBounds(), c.mute);
        EXPECT_EQ (row.getSoloButton().getBounds(), c.solo);
        EXPECT_EQ (row.getNameLabel().getBounds(), c.label);
        EXPECT_EQ (row.getDeleteButton().getBounds(), c.del);

        // The light row has only a name and a delete button. The name takes the width less one row
        // height, clamped at zero, and the delete button starts where the name ends.
        AudioItemCompLight light (&item);
        light.setSize (c.width, R);
        EXPECT_EQ (light.getNameLabel().getBounds(), box (0, juce::jmax (0, c.width - R)));
        EXPECT_EQ (light.getDeleteButton().getBounds(), box (juce::jmax (0, c.width - R), R));
    }
}

TEST (AudioItemRowLayout, AnItemMakesARowShowingItsNameAndFlags)
{
    TestItem item ("kick");
    // Soloing before the row exists checks that a new row starts from the item's current flags.
    item.setSoloed (true, false);
    std::unique_ptr<juce::Component> view (item.createComponent());

    auto* row = dynamic_cast<AudioItemComp*> (view.get());
    ASSERT_NE (row, nullptr);
    EXPECT_EQ (row->getAudioItem(), &item);
    EXPECT_EQ (row->getNameLabel().getText(), "kick");
    EXPECT_TRUE (row->getMuteButton().getToggleState()) << "lit while not muted";
    EXPECT_TRUE (row->getSoloButton().getToggleState());
    EXPECT_TRUE (row->getMuteButton().getName().isEmpty());
    EXPECT_EQ (row->getMuteButton().getIcon(), "power");
    EXPECT_EQ (row->getSoloButton().getIcon(), "solo");
    EXPECT_EQ (row->getDeleteButton().getIcon(), "delete");
}

//==============================================================================
TEST_F (AudioItemRows, MouseSelectionFollowsTheSelectedItemSetRules)
{
    const auto shift = juce::ModifierKeys::shiftModifier;
    const auto ctrl = juce::ModifierKeys::ctrlModifier;
    const auto left = juce::ModifierKeys::leftButtonModifier;
    const auto right = juce::ModifierKeys::rightButtonModifier;

    // Each case sets a selection, presses at x 100 on one row with downMods, and releases with
    // upMods, either at the press point or 40 pixels to the right when dragged. It then gives the
    // expected selection and the number of menu requests the pressed item should count.
    struct Case
    {
        const char* what;
        std::initializer_list<int> before;
        int row, downMods, upMods;
        bool dragged;
        std::initializer_list<int> after;
        int menus;
    };
    // The fourth and fifth cases differ only in the drag. A plain press on an already selected row
    // leaves the selection alone until the release, which then selects only that row unless the
    // mouse moved. A right click keeps a selection that contains the row, and a moved right click
    // selects without a menu.
    const Case cases[] = {
        { "plain click selects only the item", { 0, 2 }, 1, left, 0, false, { 1 }, 0 },
        { "shift adds", { 0 }, 2, left | shift, shift, false, { 0, 2 }, 0 },
        { "ctrl toggles off (no pop-up click here)", { 0, 1 }, 1, left | ctrl, ctrl, false, { 0 }, 0 },
        { "press on a selected row waits for the release", { 0, 1 }, 1, left, 0, false, { 1 }, 0 },
        { "a drag in between keeps the selection", { 0, 1 }, 1, left, 0, true, { 0, 1 }, 0 },
        { "right click on a selected row keeps the selection", { 0, 1 }, 1, right, right, false, { 0, 1 }, 1 },
        { "right click on another row selects it", { 0 }, 2, right, right, false, { 2 }, 1 },
        { "a dragged right click shows no menu", { 0 }, 2, right, right, true, { 2 }, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        select (c.before);
        // Menu counters are reset per case, so menus counts only this case's requests.
        for (auto* i : items)
            i->menuRequests = 0;

        test::Mouse mouse (*rows[c.row]);
        mouse.down ({ 100.0f, 9.0f }, juce::ModifierKeys (c.downMods));
        mouse.up ({ c.dragged ? 140.0f : 100.0f, 9.0f }, juce::ModifierKeys (c.upMods));

        auto expected = itemsAt (c.after);
        auto actual = selected();
        // Sorting both sides makes the check independent of the order in which the selection lists
        // its items.
        expected.sort();
        actual.sort();
        EXPECT_EQ (actual, expected);
        EXPECT_EQ (items[c.row]->menuRequests, c.menus);
    }
}

TEST_F (AudioItemRows, APressOnASliderInsideTheRowLeavesTheSelectionAlone)
{
    select ({ 0 });
    SimpleParameter level ("level", 0.0, 1.0, 0.5);
    ParameterSlider slider (0, &level, {}, false);
    rows[1]->addAndMakeVisible (slider);

    // The event is made for the slider and handed straight to the row's handlers, as a press
    // coming up from a child would be. The row must not treat it as its own press, so item 0 stays
    // the only selected item.
    const auto onSlider = test::Mouse (slider).event ({ 2.0f, 2.0f }, juce::ModifierKeys::leftButtonModifier);
    rows[1]->mouseDown (onSlider);
    rows[1]->mouseUp (onSlider);
    EXPECT_EQ (selected(), itemsAt ({ 0 }));
}

TEST_F (AudioItemRows, ALockedItemShowsNoMenuAndItsRowIgnoresAGoneItem)
{
    // Setting the locked parameter to 1.0 locks the item, and a right click on its row must then
    // request no menu.
    items[1]->getLockedParameter().setValue (nullptr, {}, true, 1.0);
    click (*rows[1], juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (items[1]->menuRequests, 0);

    // A row whose item was deleted ignores presses, releases and buttons.
    auto* gone = items[2];
    // The item is taken out of its list before it is deleted, and its row must then report no
    // item.
    gone->moveToList (nullptr, -1, false, nullptr);
    delete gone;
    EXPECT_EQ (rows[2]->getAudioItem(), nullptr);
    click (*rows[2], juce::ModifierKeys::rightButtonModifier);
    click (rows[2]->getMuteButton());
    click (rows[2]->getDeleteButton());
    // The right click, the mute click and the delete click leave the list alone, with the two
    // items left after the deletion above.
    EXPECT_EQ (list.size(), 2);
}

//==============================================================================
TEST_F (AudioItemRows, MuteOnASelectedItemMutesEverySelectedItem)
{
    select ({ 0, 1, 2 });
    // The click lands on row 1's button, yet every selected item follows it.
    click (rows[1]->getMuteButton());
    for (auto* i : items)
        EXPECT_TRUE (i->isMuted()) << i->getName();

    // Solo works the same way.
    click (rows[0]->getSoloButton());
    for (auto* i : items)
        EXPECT_TRUE (i->isSoloed()) << i->getName();

    // An item that is not selected changes alone.
    select ({ 0, 1 });
    click (rows[2]->getMuteButton());
    EXPECT_FALSE (items[2]->isMuted());
    EXPECT_TRUE (items[0]->isMuted());
    EXPECT_TRUE (items[1]->isMuted());
}

TEST_F (AudioItemRows, ReleasingOutsideTheButtonSwitchesOnlyThatItem)
{
    select ({ 0, 1, 2 });
    // The press is made on the mute button, dragged off it to x 100 in the button's own
    // coordinates, and released there.
    test::Mouse mouse (rows[1]->getMuteButton());
    mouse.down ({ 9.0f, 9.0f });
    mouse.dragTo ({ 100.0f, 9.0f });
    mouse.up ({ 100.0f, 9.0f });

    // The pressed item still switches although the release is outside the button, while the other
    // selected items keep their flags.
    EXPECT_TRUE (items[1]->isMuted());
    EXPECT_FALSE (items[0]->isMuted());
    EXPECT_FALSE (items[2]->isMuted());
}

// Records, at each click of the button it listens to, whether another thread would have found
// the editor's lock taken, and the item's flag at that moment.
struct LockProbe : public juce::Button::Listener
{
    LockProbe (juce::CriticalSection& l, MuteSoloItem& i) : lock (l), item (i) {}
    void buttonClicked (juce::Button*) override
    {
        // Checked from another thread because a juce::CriticalSection can be entered again by the
        // thread that already holds it.
        heldDuringClick = test::isHeldByAnotherThread (lock);
        mutedAtClick = item.isMuted();
    }
    juce::CriticalSection& lock;
    MuteSoloItem& item;
    bool heldDuringClick = false, mutedAtClick = false;
};

TEST_F (AudioItemRows, SwitchingHoldsTheEditorLockOnlyAroundTheChange)
{
    select ({ 0, 1 });
    auto& mute = rows[0]->getMuteButton();
    // Items 0 and 1 are selected, so the click on row 0's mute button switches both.
    LockProbe probe (editor.lock, *items[0]);
    mute.addListener (&probe);

    click (mute);
    mute.removeListener (&probe);

    // These checks show three things: the lock is still held while the click's listeners run, the
    // flag is already switched by then, and the lock is free once the click is over.
    EXPECT_TRUE (probe.heldDuringClick);
    EXPECT_TRUE (probe.mutedAtClick) << "the flag is switched before the click is handled";
    EXPECT_FALSE (test::isHeldByAnotherThread (editor.lock));
    EXPECT_TRUE (items[1]->isMuted());
}

TEST_F (AudioItemRows, ButtonsFollowTheItemsFlags)
{
    auto& row = *rows[0];
    // A fresh row shows the mute button lit and the solo button dark, since no flag is set.
    EXPECT_TRUE (row.getMuteButton().getToggleState());
    EXPECT_FALSE (row.getSoloButton().getToggleState());

    items[0]->setMuted (true, false);
    items[0]->setSoloed (true, false);
    // Flag changes reach the row through change messages. Those would otherwise arrive
    // asynchronously, so dispatching them here updates the buttons before the checks.
    static_cast<juce::ChangeBroadcaster*> (items[0])->dispatchPendingMessages();

    EXPECT_FALSE (row.getMuteButton().getToggleState()) << "the power icon is unlit while muted";
    EXPECT_TRUE (row.getSoloButton().getToggleState());
}

//==============================================================================
TEST_F (AudioItemRows, DeleteRemovesInOneUndoStepUnlessLockedOrTheListsLastKeptItem)
{
    // With nothing locked and no minimum set, the click removes item 1 as one undo step named
    // remove, and undoing it puts item 1 back at index 1.
    click (rows[1]->getDeleteButton());
    EXPECT_EQ (list.size(), 2);
    EXPECT_EQ (list.indexOf (items[1]), -1);
    EXPECT_EQ (editor.history.getUndoDescription(), "remove");
    ASSERT_TRUE (editor.history.undo());
    EXPECT_EQ (list.indexOf (items[1]), 1);

    items[0]->getLockedParameter().setValue (nullptr, {}, true, 1.0);
    click (rows[0]->getDeleteButton());
    EXPECT_EQ (list.indexOf (items[0]), 0) << "a locked item stays";

    // A minimum of 3 equals the list's size, so deleting is refused; lowering it to 2 lets the
    // same click remove item 2.
    list.setMinimumCount (3);
    click (rows[2]->getDeleteButton());
    EXPECT_EQ (list.indexOf (items[2]), 2) << "the list keeps its minimum";

    list.setMinimumCount (2);
    click (rows[2]->getDeleteButton());
    EXPECT_EQ (list.indexOf (items[2]), -1);
}

TEST_F (AudioItemRows, TheLightRowNamesItsRemovalAfterTheItem)
{
    AudioItemCompLight light (items[1]);
    light.setSize (200, R);
    editor.addAndMakeVisible (light);

    // Locking with 1.0 refuses the delete. Unlocking with 0.0 lets it through, and the undo step
    // is named after the item, here remove b.
    items[1]->getLockedParameter().setValue (nullptr, {}, true, 1.0);
    click (light.getDeleteButton());
    EXPECT_EQ (list.indexOf (items[1]), 1);

    items[1]->getLockedParameter().setValue (nullptr, {}, true, 0.0);
    click (light.getDeleteButton());
    EXPECT_EQ (list.indexOf (items[1]), -1);
    EXPECT_EQ (editor.history.getUndoDescription(), "remove b");
}

//==============================================================================
TEST_F (AudioItemRows, DraggingARowCarriesItsItemAndTheEditorsHistory)
{
    // A fresh payload is started so the checks read only what this drag puts into it.
    auto* payload = MarduneTreeItemDragAndDropComponent::beginNewPayload();
    test::Mouse mouse (*rows[1]);
    const auto shift = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);

    mouse.down ({ 100.0f, 9.0f }, shift);
    // A drag to the press point itself starts no drag; moving 20 pixels to the right does.
    mouse.dragTo ({ 100.0f, 9.0f }, shift);
    EXPECT_TRUE (payload->getObjects().isEmpty()) << "no drag before the mouse moves";

    mouse.dragTo ({ 120.0f, 9.0f }, shift);
    // The payload carries the row's item, the editor's history for the undo step of a later drop,
    // and the modifier keys held during the drag.
    EXPECT_EQ (payload->getObjects(), juce::Array<DraggableObject*> { items[1] });
    EXPECT_EQ (payload->getHistory(), &editor.history);
    EXPECT_TRUE (payload->getModifiers().isShiftDown());
    // Cleared so the slider drag below starts from an empty payload.
    payload->clear();

    // A drag that starts on a slider inside the row is the slider's.
    SimpleParameter level ("level", 0.0, 1.0, 0.5);
    ParameterSlider slider (0, &level, {}, false);
    rows[1]->addAndMakeVisible (slider);
    // The drag event is made for the slider and handed to the row, which must leave the payload
    // empty.
    rows[1]->mouseDrag (test::Mouse (slider).event ({ 30.0f, 2.0f }, shift, 1, true));
    EXPECT_TRUE (payload->getObjects().isEmpty());
}

TEST_F (AudioItemRows, ADroppedItemOfTheSameKindReplacesTheRowsItem)
{
    auto* payload = MarduneTreeItemDragAndDropComponent::beginNewPayload();
    // The history is cleared first, so the check after the drop shows the drop itself sets it.
    payload->setHistory (nullptr);
    SimpleTaggedItem other ({}, "preset", "other");
    payload->addObject (&other);
    EXPECT_FALSE (rows[1]->isInterestedInDragSource (payload));

    // The dropped object is item 0's saved XML renamed to dropped and tagged with item 1's tag
    // name, so the row accepts it as an item of its own kind.
    juce::XmlElement dropped (items[0]->getTagName());
    items[0]->saveMembers (&dropped, 0);
    dropped.setAttribute ("name", "dropped");
    SimpleTaggedItem tag (dropped.toString(), items[1]->getTagName(), "tag");
    payload->addObject (&tag);
    EXPECT_TRUE (rows[1]->isInterestedInDragSource (payload));

    // The drop replaces item 1 at index 1 with a new item built from the XML, as one undo step
    // named replace b.
    rows[1]->itemDropped (0, 0, payload);
    EXPECT_EQ (payload->getHistory(), &editor.history);
    EXPECT_EQ (list.indexOf (items[1]), -1);
    EXPECT_EQ (list.getAudioItem (1)->getName(), "dropped");
    EXPECT_EQ (editor.history.getUndoDescription(), "replace b");
    payload->clear();
}

TEST_F (AudioItemRows, RowsArePaintedAsTheUserSeesThem)
{
    select ({ 1 });
    // Row 1 is selected and item 2 is muted, soloed and highlighted. The pending change messages
    // are then delivered so the rows paint the new flags.
    items[0]->setMuted (true, false);
    items[1]->setSoloed (true, false);
    items[2]->setMuted (true, false);
    items[2]->setSoloed (true, false);
    items[2]->setHighlighted (true);
    for (auto* i : items)
        static_cast<juce::ChangeBroadcaster*> (i)->dispatchPendingMessages();

    // Muted and soloed at once: the mute button lies under the highlight.
    const auto muteImage = rows[2]->getMuteButton().createComponentSnapshot ({ 0, 0, R, R });
    const auto plainImage = rows[1]->getMuteButton().createComponentSnapshot ({ 0, 0, R, R });
    // A pixel at the left edge, halfway down, must differ between row 2's mute button and that of
    // row 1, which is only soloed.
    EXPECT_NE (muteImage.getPixelAt (1, R / 2), plainImage.getPixelAt (1, R / 2));

    // Light rows below: the selected item's name on the highlight, the highlighted item greyed.
    AudioItemCompLight selectedLight (items[1]), highlightedLight (items[2]);
    // The editor grows to five rows so the two light rows fit below the three item rows.
    editor.setSize (200, 5 * R);
    selectedLight.setBounds (0, 3 * R, 200, R);
    highlightedLight.setBounds (0, 4 * R, 200, R);
    editor.addAndMakeVisible (selectedLight);
    editor.addAndMakeVisible (highlightedLight);
    const auto shot = editor.createComponentSnapshot (editor.getLocalBounds());
    EXPECT_NE (shot.getPixelAt (20, 3 * R + R / 2), shot.getPixelAt (20, 4 * R + R / 2));

    test::paintToPng (editor, "audio-item-rows");
}
} // namespace
} // namespace vesk
