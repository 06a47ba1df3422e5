/*
 * Lays out and runs the editor's top strip. The constructor builds the undo panel from the frame's
 * history, and builds a preset bar only when the product has a preset list. The frame's change
 * broadcast then keeps the power button matching its bypass state. Both getHeightForWidth and
 * resized pick the row count with rowsForWidth from the parent's width, so the height a parent
 * asks for matches the layout. The gear shows or hides the product's settings panel in the layout
 * slot provider's "product" slot, using the product pointer as the modal owner that
 * parentHierarchyChanged compares to set the gear.
 */
#include "frame/views/FrameToolbar.h"

#include "frame/Product.h"
#include "frame/Translate.h"
#include "frame/VeskFrame.h"
#include "frame/views/PresetListGUI.h"
#include "framework/gui/FrubelLook.h"
#include "framework/gui/LayoutSlotProvider.h"
#include "framework/objects/LockSource.h"

namespace vesk
{
namespace
{
// The rows a toolbar with a preset bar takes at a width: two (the preset bar below the buttons)
// when the width is at most 16 row heights, else one; one for no width.
int rowsForWidth (int width)
{
    // Integer division: with rowHeight 18, width 288 gives 576 / 288 = 2, so two rows; width 289
    // gives 1, so one row. A width of 0 or less skips the division and gives one row.
    return width > 0 && (rowHeight * 32) / width > 1 ? 2 : 1;
}
} // namespace

FrameToolbar::FrameToolbar (VeskFrame* frameToUse)
    : frame (frameToUse),
      undoPanel (frameToUse->getHistory())
{
    if (auto* product = frame->getProduct())
        if (auto* list = product->getPresetList())
            presetBar = std::make_unique<PresetListGUI> (list, nullptr);

    addAndMakeVisible (power);
    power.addListener (this);
    power.setTooltip (Translate::getText ({}, 14));
    logo.setTooltip (Translate::getText ({}, 15));
    gear.setTooltip (Translate::getText ({}, 16));

    addAndMakeVisible (gear);
    gear.addListener (this);

    if (presetBar != nullptr)
        addAndMakeVisible (*presetBar);

    if (frame->wantsHistoryPanel())
        addAndMakeVisible (undoPanel);

    addAndMakeVisible (logo);
    logo.addListener (this);

    frame->addChangeListener (this);
    // Called by hand once, so the power button starts in the frame's current bypass state instead
    // of waiting for the first broadcast.
    changeListenerCallback (frame);
}

FrameToolbar::~FrameToolbar()
{
    frame->removeChangeListener (this);
}

int FrameToolbar::getHeightForWidth (int width) const
{
    if (presetBar == nullptr)
        return rowHeight;

    // A width of 0 means none was given; if neither a parent nor a primary display is found it
    // stays 0, and rowsForWidth then gives one row.
    if (width == 0)
    {
        if (auto* parent = getParentComponent())
            width = parent->getWidth();
        else if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
            width = display->userArea.getWidth();
    }

    return rowsForWidth (width) * rowHeight;
}

void FrameToolbar::parentHierarchyChanged()
{
    // The gear is lit only while the modal in the product slot belongs to this frame's product; a
    // null owner never counts, even when there is no product.
    if (auto* provider = LayoutSlotProvider::findFor (this))
        gear.setToggled (provider->getModalOwner() != nullptr && provider->getModalOwner() == getProductOwner());
}

void FrameToolbar::paint (juce::Graphics& g)
{
    g.fillAll (colourBaseDark);
}

void FrameToolbar::resized()
{
    const int w = getWidth(), r = rowHeight;
    const int parentWidth = getParentComponent() != nullptr ? getParentComponent()->getWidth() : 0;
    // The parent's width, not the toolbar's own, picks the row count, so this agrees with
    // getHeightForWidth (0).
    const bool twoRows = presetBar != nullptr && rowsForWidth (parentWidth) == 2;

    power.setBounds (0, 0, r, r);
    gear.setBounds (power.getRight(), 0, r, r);

    if (twoRows)
    {
        logo.setBounds (w - r, 0, r, r);
        if (undoPanel.isVisible())
            undoPanel.setBounds (gear.getRight(), 0, logo.getX() - gear.getRight(), r);
        presetBar->setBounds (0, undoPanel.getBottom(), w, r);
    }
    else
    {
        int x = gear.getRight();
        if (presetBar != nullptr)
        {
            presetBar->setBounds (x, 0, presetBarWidth, r);
            x = presetBar->getRight();
        }

        // The undo panel fills the space up to the logo, and its width is clamped at 0 when the
        // preset bar leaves no room.
        if (undoPanel.isVisible())
            undoPanel.setBounds (x, 0, juce::jmax (0, w - (x + r)), r);
        logo.setBounds (w - r, 0, r, r);
    }
}

void FrameToolbar::changeListenerCallback (juce::ChangeBroadcaster*)
{
    power.setToggled (! frame->isBypassed());
}

void FrameToolbar::buttonClicked (juce::Button* button)
{
    if (button == &power)
    {
        // Under the frame lock (inside the editor), so the switch never falls inside a block.
        const juce::ScopedLock sl (LockSource::getLock (this));
        // The button is toggled first and the bypass is read back from it, so a lit button always
        // means not bypassed.
        power.setToggled (! power.getToggleState());
        frame->setBypassed (! power.getToggleState());
    }
    else if (button == &gear)
    {
        toggleSettings();
    }
}

const void* FrameToolbar::getProductOwner() const
{
    return static_cast<const void*> (frame->getProduct());
}

void FrameToolbar::toggleSettings()
{
    // The gear flips before anything else; its new state decides whether the settings page is
    // closed (off) or shown (on).
    gear.setToggled (! gear.getToggleState());

    auto* provider = LayoutSlotProvider::findFor (this);
    if (provider == nullptr)
        return;

    if (! gear.getToggleState())
    {
        // Passing a null component clears the product slot.
        provider->showModalInSlot (nullptr, this, "product", {});
        return;
    }

    auto* product = frame->getProduct();
    if (product == nullptr)
        return;

    std::unique_ptr<juce::PropertyPanel> newPanel;
    // While the layout store still keeps the panel, the weak reference holds it, so the panel is
    // reused with its properties instead of being built again.
    auto* panel = dynamic_cast<juce::PropertyPanel*> (settingsPanel.get());
    if (panel == nullptr)
    {
        newPanel = std::make_unique<juce::PropertyPanel>();
        panel = newPanel.get();
        settingsPanel = panel;
        product->addPropertiesToPanel (panel);
        panel->setBufferedToImage (true);
    }

    provider->showModalInSlot (panel, getProductOwner(), "product", juce::BorderSize<int> (10));

    // The layout store owns what it shows; a panel it did not take (no "product" slot) goes.
    if (newPanel != nullptr && provider->getLayoutStore() != nullptr
        && provider->getLayoutStore()->getModalComponent() == panel)
        newPanel.release();

    if (auto* shown = settingsPanel.get())
    {
        shown->setOpaque (false);
        for (auto* child : shown->getChildren())
        {
            child->setOpaque (false);
            child->setColour (juce::PropertyComponent::labelTextColourId, colourWhite);
        }
    }
}
} // namespace vesk
