/*
 * Mirrors a loop as child marker and region views, and turns mouse gestures heard from those
 * children and from the sample view into the loop's range and position messages. setLoop registers
 * this view on the loop, through its view field and its change listeners. Every change
 * notification then runs rebuild, which throws away all child views and makes them anew before
 * laying them out. A right-button press records pressX, and drags update dragWidth and paint an
 * outline. The release converts that span into fractions of the view's width.
 */
#include "instrument/views/LoopGUI.h"

#include "framework/gui/FrubelLook.h"
#include "instrument/timeline/Loop.h"

namespace vesk
{
LoopGUI::LoopGUI (Loop* l)
{
    setInterceptsMouseClicks (false, true);
    setLoop (l);
}

LoopGUI::~LoopGUI()
{
    // Detaching first clears the loop's view pointer and listener, so the loop no longer points to
    // or notifies this view once it is gone.
    if (loop != nullptr)
        setLoop (nullptr);

    deleteViews();
}

Loop* LoopGUI::getLoop() const
{
    return loop.get();
}

void LoopGUI::setLoop (Loop* newLoop)
{
    if (loop.get() == newLoop)
        return;

    if (auto* old = loop.get())
    {
        old->removeChangeListener (this);
        // The pointer is cleared only when it still names this view, so a view that has claimed
        // the loop since keeps it.
        if (old->view == this)
            old->view = nullptr;
    }

    loop = newLoop;

    if (newLoop != nullptr)
    {
        newLoop->view = this;
        newLoop->addChangeListener (this);
        rebuild();
    }
}

void LoopGUI::deleteViews()
{
    for (int i = markerViews.size(); --i >= 0;)
        markerViews.remove (i, true);

    for (int i = regionViews.size(); --i >= 0;)
        regionViews.remove (i, true);
}

void LoopGUI::rebuild()
{
    deleteViews();

    auto* l = loop.get();
    if (l == nullptr)
        return;

    for (int i = 0; i < l->getNumMarkers(); ++i)
    {
        // Marker views start hidden; each MarkerGUI shows itself according to its marker's
        // visibility. The listener is nested, so clicks on their descendants are heard too.
        auto* view = markerViews.add (new MarkerGUI (l->getMarker (i)));
        addChildComponent (view);
        view->addMouseListener (this, true);
    }

    for (int i = 0; i < l->getNumRegions(); ++i)
    {
        auto* view = regionViews.add (new RegionGUI (l->getRegion (i), this));
        addAndMakeVisible (view);
        view->addMouseListener (this, false);
    }

    resized();
}

void LoopGUI::resized()
{
    for (int i = markerViews.size(); --i >= 0;)
        markerViews.getUnchecked (i)->updatePosition();

    for (int i = regionViews.size(); --i >= 0;)
    {
        auto* view = regionViews.getUnchecked (i);
        // The first region takes its strip at the top and the rest take theirs at the bottom,
        // which decides where RegionGUI::hitTest accepts clicks.
        view->setStripAtTop (i == 0);
        view->updateBounds();
    }
}

void LoopGUI::paintOverChildren (juce::Graphics& g)
{
    if (! selecting)
        return;

    // In the highlight colour: the waveform's background below is near black.
    const auto x = dragWidth < 0 ? pressX + dragWidth : pressX;
    g.setColour (colourHighlight);
    g.drawRect (x, 0, std::abs (dragWidth), getHeight(), 1);
}

void LoopGUI::mouseDown (const juce::MouseEvent& event)
{
    if (event.mods.isRightButtonDown())
        pressX = event.getEventRelativeTo (this).x;
}

void LoopGUI::mouseDrag (const juce::MouseEvent& event)
{
    if (! event.mods.isRightButtonDown())
        return;

    selecting = true;
    dragWidth = event.getDistanceFromDragStartX();
    repaint();
}

void LoopGUI::mouseUp (const juce::MouseEvent& event)
{
    // A release without a right-button drag, meaning a dragWidth of 0 or no selection under way,
    // selects nothing.
    if (dragWidth == 0 || ! selecting)
        return;

    selecting = false;

    auto x = pressX;
    auto width = dragWidth;
    if (width < 0)
    {
        x += width;
        width = -width;
    }

    // Example: a drag from x 300 leftwards by 100 in a 1000-pixel view gives x 200 and width 100,
    // so start 0.2 and end 0.3. A span beyond either edge is clamped to 0..1.
    const auto w = (float) juce::jmax (1, getWidth());
    auto start = (float) x / w;
    auto end = start + (float) width / w;
    start = juce::jmax (0.0f, start);
    end = juce::jmin (1.0f, end);

    // Rows of regions share the height; without regions there is one row.
    int row = 0;
    if (const auto rows = regionViews.size(); rows > 0)
    {
        const auto rowHeight = (float) getHeight() / (float) rows;
        // Example: three regions in a 90-pixel view give 30-pixel rows, so a release at y 65 falls
        // in row 2.
        if (rowHeight > 0.0f)
            row = (int) ((float) event.getEventRelativeTo (this).y / rowHeight);
    }

    rangeSelected (row, start, end);
    repaint();
}

void LoopGUI::mouseDoubleClick (const juce::MouseEvent& event)
{
    auto* l = loop.get();
    if (l == nullptr || getWidth() <= 0)
        return;

    // The x fraction is taken in this view's coordinates even when the click landed on a child or
    // on the sample view.
    l->sendPositionSelected ((double) ((float) event.getEventRelativeTo (this).x / (float) getWidth()));
}

void LoopGUI::rangeSelected (int, float start, float end)
{
    if (auto* l = loop.get())
        l->sendRangeSelected (start, end);
}
} // namespace vesk
