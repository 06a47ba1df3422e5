/*
 * Zoomed attaches to a target component and turns wheel and pan gestures into a zoom factor and a
 * position per axis, the position being the target's offset as a fraction of the viewport's
 * extent. While a Zoomer shows it, the Zoomed getters and setters read and write the Zoomer's copy
 * of that state. updateBounds lays the target out from that state through checkBounds, which keeps
 * the target covering the viewport. Zoomer holds the child relation, the back link set in
 * setZoomed and, optionally, the Zoomed object itself; each side clears the other's pointer when
 * it goes.
 */
#include "framework/gui/Zoomer.h"

namespace vesk
{

Zoomed::Zoomed (juce::Component* t, bool listenToMouse)
    : target (t)
{
    // A null target leaves the object inert: the methods below check the target before using it.
    if (t == nullptr)
        return;

    // Registered with nested children included, so gestures over the target's children also zoom
    // and pan.
    if (listenToMouse)
        t->addMouseListener (this, true);
    t->addComponentListener (this);
}

Zoomed::~Zoomed()
{
    // The target usually owns this object: leave it before its own destructor tells us anything.
    if (auto* t = target.getComponent())
    {
        t->removeMouseListener (this);
        t->removeComponentListener (this);
        // The rubber band may still be a child if the object goes away mid-drag.
        t->removeChildComponent (&rubberBand);
    }

    // Clears the Zoomer's pointer to this object so that it is neither used nor deleted again.
    if (zoomer != nullptr)
        zoomer->forgetZoomed (this);
}

void Zoomed::setFitWidth (float fit)
{
    // A change is reported only when the value really changes; setting the same fit again is
    // silent.
    const bool changed = fit != fitWidth;
    fitWidth = fit;
    if (changed)
        sendChangeMessage();
}

void Zoomed::setFitHeight (float fit)
{
    const bool changed = fit != fitHeight;
    fitHeight = fit;
    if (changed)
        sendChangeMessage();
}

int Zoomed::getAvailableWidth() const
{
    auto* t = target.getComponent();
    auto* parent = t != nullptr ? t->getParentComponent() : nullptr;
    return parent != nullptr ? parent->getWidth() : 0;
}

int Zoomed::getAvailableHeight() const
{
    auto* t = target.getComponent();
    auto* parent = t != nullptr ? t->getParentComponent() : nullptr;
    return parent != nullptr ? parent->getHeight() : 0;
}

juce::Image Zoomed::getOverviewImage (int, int)
{
    return {};
}

// While attached, the Zoomer's values win; the object's own fields keep the last values set.
float Zoomed::getZoomX() const { return zoomer != nullptr ? zoomer->getZoomX() : zoomX; }
float Zoomed::getZoomY() const { return zoomer != nullptr ? zoomer->getZoomY() : zoomY; }
float Zoomed::getPositionX() const { return zoomer != nullptr ? zoomer->getPositionX() : positionX; }
float Zoomed::getPositionY() const { return zoomer != nullptr ? zoomer->getPositionY() : positionY; }

// Writes both copies, so the state survives when the object is detached.
void Zoomed::setZoomX (float z)
{
    zoomX = z;
    if (zoomer != nullptr)
        zoomer->setZoomX (z);
}

void Zoomed::setZoomY (float z)
{
    zoomY = z;
    if (zoomer != nullptr)
        zoomer->setZoomY (z);
}

void Zoomed::setPositionX (float p)
{
    positionX = p;
    if (zoomer != nullptr)
        zoomer->setPositionX (p);
}

void Zoomed::setPositionY (float p)
{
    positionY = p;
    if (zoomer != nullptr)
        zoomer->setPositionY (p);
}

void Zoomed::updateBounds()
{
    auto* t = target.getComponent();
    if (zoomer == nullptr || t == nullptr)
        return;

    // A zooming axis scales from the viewport's extent, a fixed axis from the target's own current
    // extent.
    const int W = fitWidth >= 1.0f ? getAvailableWidth() : t->getWidth();
    const int H = fitHeight >= 1.0f ? getAvailableHeight() : t->getHeight();
    if (W <= 0 || H <= 0)
        return;

    // Example: positionX -0.5 in a viewport 400 wide gives x -200.
    const int x = (int) (getPositionX() * (float) W);
    const int y = (int) (getPositionY() * (float) H);
    minimumSize.setMinimumSize (W, H);

    // Example: W 400, fitWidth 4 and zoomX 2.5 give w 1000; zoomX 6 would be capped at 4, giving
    // 1600.
    const float w = fitWidth >= 1.0f ? (float) W * juce::jmin (getZoomX(), fitWidth) : (float) W;
    const float h = fitHeight >= 1.0f ? (float) H * juce::jmin (getZoomY(), fitHeight) : (float) H;

    // The constrainer's setBoundsForComponent runs checkBounds below before applying the bounds.
    setBoundsForComponent (t, { x, y, juce::jmax (W, juce::roundToInt (w)), juce::jmax (H, juce::roundToInt (h)) },
                           false, false, false, false);
}

void Zoomed::checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>&, const juce::Rectangle<int>&,
                          bool, bool, bool, bool)
{
    const int Zw = zoomer != nullptr ? zoomer->getWidth() : getAvailableWidth();
    const int Zh = zoomer != nullptr ? zoomer->getHeight() : getAvailableHeight();

    // A target wider than the viewport is clamped so its left edge is at most 0 and its right edge
    // no less than the viewport's; one no wider is pinned to 0. Example: Zw 400, width 1000 and x
    // -700 give x -600.
    bounds.setX (bounds.getWidth() > Zw ? juce::jmin (juce::jmax (bounds.getX(), Zw - bounds.getWidth()), 0) : 0);
    bounds.setY (bounds.getHeight() > Zh ? juce::jmin (juce::jmax (bounds.getY(), Zh - bounds.getHeight()), 0) : 0);

    if (fitWidth >= 1.0f)
        bounds.setWidth (juce::jmax (bounds.getWidth(), getAvailableWidth()));
    if (fitHeight >= 1.0f)
        bounds.setHeight (juce::jmax (bounds.getHeight(), getAvailableHeight()));
}

namespace
{
    // The new zoom of one axis; an axis that does not zoom keeps its zoom.
    float limitedZoom (float zoom, float factor, float fit)
    {
        // Example: zoom 3, factor 2 and fit 4 give 4; a factor that would drop the zoom below 1
        // gives 1.
        return fit >= 1.0f ? juce::jmin (juce::jmax (1.0f, zoom * factor), fit) : zoom;
    }

    // How far the target moves so that the point at p (of a target of the given extent) stays put.
    int shiftFor (float ratio, float p, int extent)
    {
        // Extents of 0 or 1 give no shift and avoid dividing by zero.
        if (extent <= 1)
            return 0;

        // Maps p from the 0..extent-1 pixel range onto the extent, then moves by the extra size
        // the zoom adds before that point. Example: ratio 2, p 25 and extent 101 give scaled 25
        // and shift -25, so the point that moves from 25 to 50 inside the target stays put on
        // screen.
        const auto scaled = juce::roundToInt (p / (float) (extent - 1) * (float) extent);
        return -juce::roundToInt ((ratio - 1.0f) * (float) scaled);
    }
} // namespace

void Zoomed::zoomBy (float x, float y, bool notify, float factorX, float factorY)
{
    auto* t = target.getComponent();
    if (t == nullptr)
        return;

    const float oldX = getZoomX(), oldY = getZoomY();
    const float nx = limitedZoom (oldX, factorX, fitWidth);
    const float ny = limitedZoom (oldY, factorY, fitHeight);
    if (nx == oldX && ny == oldY)
        return;

    // A zero old zoom is treated as ratio 1 to avoid dividing by zero.
    const float rx = oldX != 0.0f ? nx / oldX : 1.0f;
    const float ry = oldY != 0.0f ? ny / oldY : 1.0f;

    // Each shift uses the target's current, still unzoomed size; the new size only arrives in
    // updateBounds.
    const int dx = shiftFor (rx, x, t->getWidth());
    setZoomX (nx);
    const int dy = shiftFor (ry, y, t->getHeight());
    setZoomY (ny);

    // Without a viewport extent there is no position to keep.
    const int W = getAvailableWidth(), H = getAvailableHeight();
    if (W > 0)
        setPositionX ((float) (t->getX() + dx) / (float) W);
    if (H > 0)
        setPositionY ((float) (t->getY() + dy) / (float) H);

    // Lays the target out at the new zoom and position, which checkBounds may still clamp.
    updateBounds();

    if (notify && zoomer != nullptr)
        zoomer->sendChangeMessage();
}

void Zoomed::resetZoom()
{
    setZoomX (1.0f);
    setZoomY (1.0f);
    setPositionX (0.0f);
    setPositionY (0.0f);
    updateBounds();
}

//==============================================================================
bool Zoomed::isPanGesture (const juce::MouseEvent& e) const
{
    return e.mods.isMiddleButtonDown() || juce::KeyPress::isKeyCurrentlyDown (juce::KeyPress::spaceKey);
}

void Zoomed::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    auto* t = target.getComponent();
    if (t == nullptr)
        return;

    const auto p = e.getEventRelativeTo (t).position;
    // Example: deltaY 0.1 zooms by 1.1 and -0.1 by 0.9; limitedZoom keeps the result within [1,
    // fit].
    const float f = 1.0f + wheel.deltaY;

    // With Shift held only the vertical axis zooms; otherwise only the horizontal one does.
    if (e.mods.isShiftDown())
        zoomBy (p.x, p.y, true, 1.0f, f);
    else
        zoomBy (p.x, p.y, true, f, 1.0f);

    sendChangeMessage();
}

void Zoomed::mouseDown (const juce::MouseEvent& e)
{
    auto* t = target.getComponent();
    if (t == nullptr || ! isPanGesture (e))
        return;

    // Control starts the rubber band at the press point; it stays hidden until the first drag.
    if (e.mods.isCtrlDown())
    {
        rubberBandX = e.x;
        rubberBandY = e.y;
        t->addChildComponent (rubberBand);
    }
    else
    {
        t->setMouseCursor (juce::MouseCursor::DraggingHandCursor);
        dragger.startDraggingComponent (t, e);
    }
}

void Zoomed::mouseDrag (const juce::MouseEvent& e)
{
    auto* t = target.getComponent();
    // dragTarget uses both the target and the Zoomer without checking, so it is reached only when
    // both exist.
    if (t != nullptr && isPanGesture (e) && zoomer != nullptr)
    {
        if (e.mods.isCtrlDown())
        {
            rubberBand.setBounds (juce::jmin (rubberBandX, e.x), juce::jmin (rubberBandY, e.y),
                                  std::abs (e.x - rubberBandX), std::abs (e.y - rubberBandY));
            rubberBand.setVisible (true);
        }
        else
        {
            dragTarget (e.getEventRelativeTo (t));
        }
    }

    sendChangeMessage();
}

void Zoomed::dragTarget (const juce::MouseEvent& e)
{
    auto* t = target.getComponent();
    // Passing this as the constrainer makes each drag step go through checkBounds.
    dragger.dragComponent (t, e, this);

    const int W = getAvailableWidth(), H = getAvailableHeight();
    if (W <= 0 || H <= 0)
        return;

    // Positions are stored as fractions of the viewport so that they survive a viewport resize.
    const float px = (float) t->getX() / (float) W, py = (float) t->getY() / (float) H;
    const bool changed = px != getPositionX() || py != getPositionY();
    setPositionX (px);
    setPositionY (py);

    if (changed)
        zoomer->sendChangeMessage();
}

void Zoomed::mouseUp (const juce::MouseEvent&)
{
    if (auto* t = target.getComponent())
    {
        t->setMouseCursor (juce::MouseCursor::NormalCursor);
        t->removeChildComponent (&rubberBand);
    }
    // Hidden even when the target is gone, so the next Control drag starts invisible.
    rubberBand.setVisible (false);
}

//==============================================================================
Zoomer::Zoomer() = default;

Zoomer::~Zoomer()
{
    if (zoomed != nullptr)
        zoomed->setZoomer (nullptr);
    DBG ("~Zoomer() end");
}

void Zoomer::forgetZoomed (Zoomed* z)
{
    // Any other object is ignored, so a Zoomed that is no longer shown cannot clear the current
    // one when it goes.
    if (z == zoomed)
    {
        zoomed = nullptr;
        ownsZoomed = false;
    }
}

void Zoomer::setZoomed (Zoomed* z, bool owned)
{
    if (z == zoomed)
        return;

    if (auto* old = zoomed)
    {
        if (auto* oldTarget = old->getTarget())
            removeChildComponent (oldTarget);
        old->setZoomer (nullptr);
        zoomed = nullptr;
        if (ownsZoomed)
            delete old;
    }

    zoomed = z;

    // Clearing still sends the class message so listeners learn the view is empty; no change
    // message follows.
    if (z == nullptr)
    {
        ownsZoomed = false;
        sendClassMessage (classMessage::moved);
        return;
    }

    ownsZoomed = owned;
    if (auto* t = z->getTarget())
        addAndMakeVisible (t);
    z->setZoomer (this);
    // Lays the new target out at once with the Zoomer's current zoom state.
    z->updateBounds();
    sendClassMessage (classMessage::moved);
    sendChangeMessage();
}

void Zoomer::updateZoomed()
{
    // Without a size there is no viewport to lay the target out against.
    if (zoomed != nullptr && getWidth() >= 1 && getHeight() >= 1)
        zoomed->updateBounds();
}

void Zoomer::zoomBy (float x, float y, float factorX, float factorY)
{
    if (zoomed != nullptr)
        zoomed->zoomBy (x, y, true, factorX, factorY);
}

void Zoomer::resized()
{
    if (zoomed != nullptr)
        zoomed->updateBounds();
    repaint();
}

} // namespace vesk
