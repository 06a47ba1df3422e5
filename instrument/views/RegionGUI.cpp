/*
 * Shows one region as a box spanning its share of the loop view. The box has a clickable strip
 * along one edge, plus two marker handles that it owns but that are parented to the loop view.
 * Bounds come from the region's start and length as fractions of the parent's width, and each
 * layout also repositions both handles. A left drag on the strip moves the region's start from the
 * value captured at press. The release ends the gesture and records an undo step back to that
 * start. Change notifications refresh bounds and enablement and start a fading highlight driven by
 * a 30 ms timer.
 */
#include "instrument/views/RegionGUI.h"

#include "framework/gui/FrubelLook.h"
#include "framework/objects/VeskHistory.h"
#include "instrument/timeline/Loop.h"
#include "instrument/timeline/Region.h"
#include "instrument/views/LoopGUI.h"

namespace vesk
{
RegionGUI::RegionGUI (Region* r, LoopGUI* view)
    : region (r), loopView (view)
{
    if (r != nullptr)
    {
        setEnabled (r->isEnabled());
        r->addChangeListener (this);
        // The handles point at the region's own start and end markers, so dragging a handle edits
        // that end of the region.
        startMarkerView = std::make_unique<RegionStartMarkerGUI> (&r->getStartMarker());
        endMarkerView = std::make_unique<RegionEndMarkerGUI> (&r->getEndMarker());
    }
    else
    {
        // Without a region the handles still exist, so getStartMarkerView and getEndMarkerView
        // always have a handle to return.
        startMarkerView = std::make_unique<RegionStartMarkerGUI> (nullptr);
        endMarkerView = std::make_unique<RegionEndMarkerGUI> (nullptr);
    }

    // The handles belong to the loop view so that they can stand out of this box; they stay
    // above every region.
    for (MarkerGUI* handle : { static_cast<MarkerGUI*> (startMarkerView.get()), static_cast<MarkerGUI*> (endMarkerView.get()) })
    {
        handle->setAlwaysOnTop (true);
        if (view != nullptr)
            view->addChildComponent (handle);
    }

    setWantsKeyboardFocus (true);
    setMouseCursor (juce::MouseCursor::LeftEdgeResizeCursor);
    setRepaintsOnMouseActivity (true);
}

RegionGUI::~RegionGUI()
{
    // The handles are children of the loop view, not of this box, so they are detached there
    // before the unique pointers delete them.
    if (auto* view = loopView.getComponent())
    {
        view->removeChildComponent (startMarkerView.get());
        view->removeChildComponent (endMarkerView.get());
    }

    if (auto* r = region.get())
        r->removeChangeListener (this);
}

Region* RegionGUI::getRegion() const
{
    return region.get();
}

void RegionGUI::updateBounds()
{
    auto* r = region.get();
    auto* parent = getParentComponent();
    if (r == nullptr || parent == nullptr)
        return;

    const auto p = (float) parent->getWidth();
    // Example: an 800-pixel parent and a region starting at 0.25 with length 0.5 give a box at x
    // 200 that is 400 pixels wide; y is kept.
    setBounds (juce::roundToInt (p * r->getStart()), getY(), juce::roundToInt (p * r->getLength()), parent->getHeight());

    startMarkerView->updatePosition();
    endMarkerView->updatePosition();
}

bool RegionGUI::hitTest (int, int y)
{
    // Only the 10-pixel strip is hit, so clicks on the rest of the box pass to the views below it.
    return stripAtTop ? y < stripHeight : y > getHeight() - stripHeight;
}

void RegionGUI::paint (juce::Graphics& g)
{
    auto* r = region.get();
    if (r == nullptr)
        return;

    const auto w = getWidth();
    const auto stripY = getStripY();

    // While hovered and enabled, the box shows a faint dark wash. Otherwise the fading flash tints
    // it, with alpha 0 once the flash has faded.
    if (isMouseOverOrDragging() && isEnabled())
        g.fillAll (colourBlack.withAlpha (0.05f));
    else
        g.fillAll (colourHighlight.withAlpha (flash));

    g.setColour (isEnabled() ? colourHighlight : colourHighlight.withAlpha (0.5f));
    g.fillRect (0, stripY, w, stripHeight);

    const auto startWidth = startMarkerView->getWidth();
    const auto endWidth = endMarkerView->getWidth();
    g.setColour (colourWhite);
    g.setFont ((float) stripHeight);
    // The name fits between the two handles' widths so that it is not drawn under them.
    g.drawFittedText (r->getName(), startWidth, stripY, w - startWidth - endWidth, stripHeight,
                      juce::Justification::centred, 1, 1.0f);

    if (auto* loop = r->getOwner())
    {
        const auto& listeners = loop->getLoopListeners();
        if (! listeners.isEmpty())
        {
            g.setColour (colourHighlight);
            // Only the first loop listener paints over the region, and it is given this box's
            // bounds in parent coordinates.
            listeners.getFirst()->paintRegion (r, g, getBounds());
        }
    }
}

void RegionGUI::mouseDown (const juce::MouseEvent&)
{
    if (! isEnabled())
        return;

    toFront (true);

    if (auto* r = region.get())
        startAtPress = r->getStart();
}

void RegionGUI::mouseDrag (const juce::MouseEvent& e)
{
    auto* r = region.get();
    auto* parent = getParentComponent();
    if (r == nullptr || parent == nullptr || parent->getWidth() <= 0 || ! isEnabled() || ! e.mods.isLeftButtonDown())
        return;

    // Example: a start of 0.2 at press and a 100-pixel drag in a 1000-pixel parent move the start
    // to 0.3.
    r->moveStartTo (startAtPress + (float) e.getDistanceFromDragStartX() / (float) parent->getWidth());
}

void RegionGUI::mouseUp (const juce::MouseEvent& e)
{
    juce::WeakReference<Region> target (region);
    if (target == nullptr)
        return;

    // Only a release that moved sideways ends a gesture.
    if (e.getDistanceFromDragStartX() != 0)
        target->sendClassMessage (classMessage::gestureEnded);

    auto* loop = target != nullptr ? target->getOwner() : nullptr;
    auto* history = loop != nullptr ? loop->getHistory() : nullptr;
    if (history == nullptr || ! isEnabled())
        return;

    // The before state is a copy of the region with its start put back to the value at press, so
    // undo restores the old place and leaves everything else as it is.
    Region before;
    before.copyFrom (*target);
    before.setRange (false, startAtPress, target->getLength());

    history->beginNewTransaction ("region change");
    history->perform (new CopyableUndoableAction<Region> (target.get(), before, *target));
}

void RegionGUI::changeListenerCallback (juce::ChangeBroadcaster*)
{
    auto* r = region.get();
    if (r == nullptr)
        return;

    // Example: a highlight of 1 starts the flash at 0.5, which the timer lowers by 0.05 every 30
    // ms, so it fades out in about 300 ms.
    flash = r->highlight * 0.5f;
    if (flash > 0.0f)
        startTimer (30);

    updateBounds();
    setEnabled (r->isEnabled());
}

void RegionGUI::timerCallback()
{
    flash -= 0.05f;
    if (flash <= 0.0f)
    {
        // The flash is clamped to 0 so that paint never gets a negative alpha.
        flash = 0.0f;
        stopTimer();
    }

    repaint();
}
} // namespace vesk
