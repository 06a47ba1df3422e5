/*
 * Draws and drags one marker as a narrow handle over the full height of its parent. The handle is
 * placed from the marker's fractional position, and horizontal drags are converted back into that
 * fraction. Each drag is measured from the position captured at press, so the marker follows the
 * pointer without jumping to it. On release the loop's listeners are told first, then the marker
 * ends its gesture, then an undo step is recorded. The weak reference is checked again between
 * these steps.
 */
#include "instrument/views/MarkerGUI.h"

#include "framework/gui/FrubelLook.h"
#include "framework/objects/VeskHistory.h"
#include "instrument/timeline/Loop.h"
#include "instrument/timeline/Marker.h"

namespace vesk
{
MarkerGUI::MarkerGUI (Marker* m)
    : marker (m)
{
    if (m != nullptr)
    {
        m->addChangeListener (this);
        setVisible (m->isVisible());
    }

    setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
    setRepaintsOnMouseActivity (true);
}

MarkerGUI::~MarkerGUI()
{
    if (auto* m = marker.get())
        m->removeChangeListener (this);
}

Marker* MarkerGUI::getMarker() const
{
    return marker.get();
}

void MarkerGUI::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (auto* m = marker.get())
        setVisible (m->isVisible());

    updatePosition();
}

void MarkerGUI::updatePosition()
{
    auto* m = marker.get();
    auto* parent = getParentComponent();
    if (m == nullptr || parent == nullptr)
        return;

    // The line spans 0 to width − 1, so a position of 1 stays inside the parent, and lineOffset
    // shifts the handle so the line lands on that pixel. Example: a 1001-pixel parent and position
    // 0.25 put the line at x 250, and an end-marker handle then starts at 241.
    const auto x = juce::roundToInt ((float) (parent->getWidth() - 1) * (float) m->getPosition()) - lineOffset;
    setBounds (x, getY(), handleWidth, parent->getHeight());
}

void MarkerGUI::paint (juce::Graphics& g)
{
    auto* m = marker.get();
    if (m == nullptr)
        return;

    const auto w = getWidth(), h = getHeight();

    if (isMouseOverOrDragging())
        g.fillAll (colourHighlight.withAlpha (0.05f));

    g.setColour (colourHighlight);
    g.drawVerticalLine (lineOffset, 0.0f, (float) h);
    // The square fills the bottom handleWidth pixels of the handle, the same box the name is drawn
    // in.
    g.fillRect (0, h - w, w, w);

    FrubelLook::drawBoxText (g, m->getName(), juce::Rectangle<float> (0.0f, (float) (h - handleWidth), (float) w, (float) handleWidth),
                             juce::Justification::centred);
}

void MarkerGUI::mouseDown (const juce::MouseEvent& e)
{
    // Raises the handle above its siblings for the drag.
    toFront (true);
    pressX = e.x;

    if (auto* m = marker.get())
        valueAtPress = (float) m->getPosition();
}

void MarkerGUI::mouseDrag (const juce::MouseEvent& e)
{
    auto* m = marker.get();
    auto* parent = getParentComponent();
    if (m == nullptr || parent == nullptr || parent->getWidth() <= 0)
        return;

    // Example: a press at 0.4 and a 50-pixel drag in a 500-pixel parent set the position to 0.5.
    const auto value = valueAtPress + (float) e.getDistanceFromDragStartX() / (float) parent->getWidth();
    // The right button sets the marker's snapToPart before each move, and any other button clears
    // it.
    m->snapToPart = e.mods.isRightButtonDown();
    m->setPosition (true, value);
}

void MarkerGUI::mouseUp (const juce::MouseEvent& e)
{
    juce::WeakReference<Marker> target (marker);
    if (target == nullptr)
        return;

    if (auto* loop = target->getLoop())
    {
        // Listeners may change the loop's listener list while they are told.
        const auto listeners = loop->getLoopListeners();
        // The target check skips the remaining listeners once one of them has destroyed the
        // marker.
        for (int i = listeners.size(); --i >= 0;)
            if (target != nullptr)
                listeners.getUnchecked (i)->markerReleased (target.get(), e);
    }

    if (target == nullptr)
        return;

    // The end of an edit gesture: the engine records the move (when it has a history) and
    // remembers the marker as it now stands. It re-reads its window on the marker's change
    // messages, not on this one.
    target->sendClassMessage (classMessage::gestureEnded);

    auto* loop = target != nullptr ? target->getLoop() : nullptr;
    auto* history = loop != nullptr ? loop->getHistory() : nullptr;
    if (history == nullptr || ! target->undoable)
        return;

    // The undo step runs from the position at press to the marker as it now stands.
    Marker before;
    before.setPosition (true, valueAtPress);
    history->beginNewTransaction ("marker change");
    history->perform (new CopyableUndoableAction<Marker> (target.get(), before, *target));
}

//==============================================================================
RegionEndMarkerGUI::RegionEndMarkerGUI (Marker* m)
    : MarkerGUI (m)
{
    // With a 10-pixel handle this is 9, so the line is the handle's last column and the handle
    // lies left of the position.
    lineOffset = handleWidth - 1;
}
} // namespace vesk
