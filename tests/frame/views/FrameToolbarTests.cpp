/*
 * Checks the frame toolbar in editors opened through EditorInstance: its height for a width, with
 * and without a preset bar, its one-row and two-row layouts, the power button switching bypass
 * only under the frame lock, and the gear opening and closing the settings page in the frame's
 * layout store. toolbarOf reaches the toolbar through the open editor, so the tests that use it
 * call open() first; the last test builds a toolbar with no editor at all.
 */
#include "tests/frame/views/EditorFixtures.h"

#include "frame/views/FrameToolbar.h"
#include "frame/views/PresetListGUI.h"

using namespace frame_test;
using vesk::FrameToolbar;

namespace
{
vesk::FrameToolbar& toolbarOf (EditorInstance& instance)
{
    // The editor is dereferenced, so open() must have run before this is called.
    auto* toolbar = dynamic_cast<FrameToolbar*> (instance.editor->getToolbar());
    EXPECT_NE (toolbar, nullptr);
    return *toolbar;
}

TEST (Toolbar, HeightForWidth)
{
    // The parts are content, contentSize, toolbar, helpBar and presets in that order; only presets
    // differs between the two instances.
    EditorInstance withPresets ({ true, {}, true, true, true });
    EditorInstance without ({ true, {}, true, true, false });
    withPresets.open();
    without.open();
    auto& presets = toolbarOf (withPresets);
    auto& plain = toolbarOf (without);

    // With a preset bar the toolbar takes two rows of 18, so 36, up to a width of 288, and one row
    // from 289 on; -5 counts as one row. Without presets it is one row at any width.
    for (auto [width, height] : { std::pair { 1, 36 }, { 288, 36 }, { 289, 18 }, { 2000, 18 }, { -5, 18 } })
    {
        EXPECT_EQ (presets.getHeightForWidth (width), height) << width;
        EXPECT_EQ (plain.getHeightForWidth (width), 18) << width;
    }

    // 0 stands for the parent's width.
    withPresets.editor->setSize (288, 400);
    // Width 0 uses the parent's width: an editor 288 wide gives 36 and one 289 wide gives 18, the
    // same as passing those widths.
    EXPECT_EQ (presets.getHeightForWidth (0), 36);
    withPresets.editor->setSize (289, 400);
    EXPECT_EQ (presets.getHeightForWidth (0), 18);
}

TEST (Toolbar, OneAndTwoRowLayouts)
{
    using R = juce::Rectangle<int>;
    EditorInstance instance ({ true, {}, true, true, true });
    auto& editor = instance.open();
    auto& toolbar = toolbarOf (instance);
    ASSERT_NE (toolbar.getPresetBar(), nullptr);

    // At 289 everything fits in one row: power at 0, gear at 18, the preset bar from 36 to 276,
    // the undo panel at 276 with no width left, and the logo at 289 - 18 = 271; the content view
    // starts under the 18-pixel row.
    editor.setSize (289, 300);
    EXPECT_EQ (toolbar.getBounds(), R (0, 0, 289, 18));
    EXPECT_EQ (toolbar.getPowerButton().getBounds(), R (0, 0, 18, 18));
    EXPECT_EQ (toolbar.getGearButton().getBounds(), R (18, 0, 18, 18));
    EXPECT_EQ (toolbar.getPresetBar()->getBounds(), R (36, 0, 240, 18));
    EXPECT_EQ (toolbar.getUndoPanel().getBounds(), R (276, 0, 0, 18));
    EXPECT_EQ (toolbar.getLogoButton().getBounds(), R (271, 0, 18, 18));
    EXPECT_EQ (editor.getContentView()->getY(), 18);

    // At 288 the preset bar takes a full-width second row, so the undo panel gets the room between
    // gear and logo, 270 - 36 = 234, and the content moves down to 36.
    editor.setSize (288, 300);
    EXPECT_EQ (toolbar.getBounds(), R (0, 0, 288, 36));
    EXPECT_EQ (toolbar.getUndoPanel().getBounds(), R (36, 0, 234, 18));
    EXPECT_EQ (toolbar.getLogoButton().getBounds(), R (270, 0, 18, 18));
    EXPECT_EQ (toolbar.getPresetBar()->getBounds(), R (0, 18, 288, 18));
    EXPECT_EQ (editor.getContentView()->getY(), 36);

    // Without a preset bar: one row, the undo panel between the gear and the logo.
    EditorInstance plain;
    plain.open().setSize (400, 300);
    // 400 - 36 - 18 = 346: the panel runs from the gear's right edge to the logo.
    EXPECT_EQ (toolbarOf (plain).getUndoPanel().getBounds(), R (36, 0, 346, 18));
    EXPECT_EQ (toolbarOf (plain).getBounds(), R (0, 0, 400, 18));
}

TEST (Toolbar, PowerSwitchesBypassUnderTheFrameLock)
{
    EditorInstance instance;
    instance.open();
    auto& toolbar = toolbarOf (instance);
    auto& frame = *instance.frame;
    auto& power = toolbar.getPowerButton();

    // A lit power button means the frame is not bypassed.
    EXPECT_TRUE (power.getToggleState());
    // The click must take the frame lock before it sets bypass: isBypassed has to stay false while
    // the other thread holds the lock.
    expectWaitsForLock (frame.getLock(), [&] { power.triggerClick(); vesk::test::pumpPending(); },
                        [&] { return frame.isBypassed(); });
    EXPECT_FALSE (power.getToggleState());

    expectWaitsForLock (frame.getLock(), [&] { power.triggerClick(); vesk::test::pumpPending(); },
                        [&] { return ! frame.isBypassed(); });
    // The frame's pending messages are dispatched before the button is read, so any bypass notice
    // has reached it.
    frame.dispatchPendingMessages();
    EXPECT_TRUE (power.getToggleState());

    // A bypass set from elsewhere (a restored state) unlights the button on the next message.
    frame.setBypassed (true);
    frame.dispatchPendingMessages();
    EXPECT_FALSE (power.getToggleState());
}

TEST (Toolbar, GearShowsAndClosesTheSettings)
{
    EditorInstance instance;
    auto& editor = instance.open();
    auto& toolbar = toolbarOf (instance);
    auto& gear = toolbar.getGearButton();
    auto& store = instance.frame->getLayoutStore();

    // The click opens a PropertyPanel as the layout store's modal component, owned by the product,
    // with one "global settings" section.
    gear.triggerClick();
    vesk::test::pumpPending();
    auto* panel = dynamic_cast<juce::PropertyPanel*> (store.getModalComponent());
    ASSERT_NE (panel, nullptr);
    EXPECT_TRUE (gear.getToggleState());
    EXPECT_EQ (store.getModalOwner(), static_cast<const void*> (instance.product));
    EXPECT_EQ (panel->getSectionNames(), juce::StringArray ("global settings"));
    // The page covers the content view inset by 10 on each side, in editor coordinates, and is not
    // opaque.
    EXPECT_EQ (editor.getLocalArea (panel, panel->getLocalBounds()), editor.getContentView()->getBounds().reduced (10));
    EXPECT_FALSE (panel->isOpaque());

    // A second click closes the page and leaves the toolbar holding none.
    gear.triggerClick();
    vesk::test::pumpPending();
    EXPECT_FALSE (gear.getToggleState());
    EXPECT_EQ (store.getModalComponent(), nullptr);
    EXPECT_EQ (toolbar.getSettingsPanel(), nullptr);

    // The third click asks the product again for a new page.
    gear.triggerClick();
    vesk::test::pumpPending();
    EXPECT_NE (store.getModalComponent(), nullptr);
    EXPECT_TRUE (gear.getToggleState());

    // A new editor on the same frame finds the settings shown and lights its gear.
    instance.editor.reset();
    instance.open();
    EXPECT_TRUE (toolbarOf (instance).getGearButton().getToggleState());
}

TEST (Toolbar, WithoutAnEditorAboveTheGearOnlyLightsItself)
{
    EditorInstance instance;
    // A toolbar with no editor above it has nowhere to put a page, so the gear click only toggles
    // the button.
    FrameToolbar toolbar (instance.frame.get());
    toolbar.getGearButton().triggerClick();
    vesk::test::pumpPending();
    EXPECT_TRUE (toolbar.getGearButton().getToggleState());
    EXPECT_EQ (toolbar.getSettingsPanel(), nullptr);
    EXPECT_EQ (instance.frame->getLayoutStore().getModalComponent(), nullptr);
}
} // namespace
