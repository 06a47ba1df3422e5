/*
 * Keeps overview strips in step with a Zoomer and lets the user steer the Zoomer from them.
 * ZoomerViewPort lays out the Zoomer and up to four ZoomerNavigator strips and listens to the
 * zoomed object. On each change or resize it has every strip recompute its rectangle from the
 * target's position and size, fetch its picture again and set which border edges can resize. In
 * the other direction, dragging, resizing or clicking beside the rectangle calls applyToZoomer,
 * which turns the rectangle's share of the strip into zoom factors and positions and has the
 * Zoomer update the zoomed object.
 */
#include "framework/gui/ZoomerViewPort.h"

#include "framework/gui/FrubelLook.h"

namespace vesk
{

ZoomerNavigatorRect::ZoomerNavigatorRect (ZoomerNavigator& nav)
    : navigator (nav), zoomer (nav.getZoomer())
{
    addAndMakeVisible (border);
    // Listening to the border and its children lets mouseDrag see border drags too; it tells them
    // apart by eventComponent.
    border.addMouseListener (this, true);
    setBufferedToImage (true);
}

ZoomerNavigatorRect::~ZoomerNavigatorRect()
{
    border.removeMouseListener (this);
}

void ZoomerNavigatorRect::updateFromZoom()
{
    auto* zoomed = zoomer.getZoomed();
    auto* target = zoomed != nullptr ? zoomed->getTarget() : nullptr;

    // A target with no extent would make the divisions below divide by zero.
    if (target == nullptr || target->getWidth() <= 0 || target->getHeight() <= 0)
    {
        setVisible (false);
        return;
    }

    setVisible (true);

    const auto nW = (float) navigator.getWidth(), nH = (float) navigator.getHeight();
    const auto tw = (float) target->getWidth(), th = (float) target->getHeight();
    // The target's offset and the Zoomer's size are taken as shares of the target and scaled to
    // the strip. For example, with a strip 200 wide, a target 1000 wide at x = -250 and a Zoomer
    // 400 wide, the rectangle gets x 50 and width 80.
    setBounds (juce::roundToInt (-((float) target->getX() / tw) * nW),
               juce::roundToInt (-((float) target->getY() / th) * nH),
               juce::roundToInt (((float) zoomer.getWidth() / tw) * nW),
               juce::roundToInt (((float) zoomer.getHeight() / th) * nH));
    repaint();
}

namespace
{
    // The zoom an axis gets from the rectangle's share of the navigator; 1 on an axis that does
    // not zoom or has no extent.
    float zoomFromShare (int navigatorExtent, int rectExtent, float fit, int available, int zoomerExtent)
    {
        if (fit < 1.0f || rectExtent <= 0 || available <= 0 || zoomerExtent <= 0)
            return 1.0f;

        // The share is capped at the fit. For example, with a strip 200 wide and a rectangle 50
        // wide the share is 4; with fit 8, available 400 and a Zoomer 400 wide, the zoom is 4. A
        // rectangle 20 wide would give 10, cut to 8.
        const float k = juce::jmin ((float) navigatorExtent / (float) rectExtent, fit);
        return k / ((float) available / (float) zoomerExtent);
    }
} // namespace

void ZoomerNavigatorRect::applyToZoomer()
{
    auto* zoomed = zoomer.getZoomed();
    const int nW = navigator.getWidth(), nH = navigator.getHeight();
    if (zoomed == nullptr || nW <= 0 || nH <= 0)
        return;

    const float kx = zoomFromShare (nW, getWidth(), zoomed->getFitWidth(), zoomed->getAvailableWidth(), zoomer.getWidth());
    const float ky = zoomFromShare (nH, getHeight(), zoomed->getFitHeight(), zoomed->getAvailableHeight(), zoomer.getHeight());

    zoomer.setZoomX (kx);
    zoomer.setZoomY (ky);
    // The position is the rectangle's offset as a share of the strip, times the zoom. For example,
    // x 50 in a strip 200 wide at zoom 4 gives -1.
    zoomer.setPositionX (-((float) getX() / (float) nW) * (kx == 0.0f ? 1.0f : kx));
    zoomer.setPositionY (-((float) getY() / (float) nH) * (ky == 0.0f ? 1.0f : ky));
    zoomer.updateZoomed();
}

void ZoomerNavigatorRect::checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>&,
                                       const juce::Rectangle<int>&, bool, bool, bool, bool)
{
    auto* zoomed = zoomer.getZoomed();
    if (zoomed == nullptr)
        return;

    const int nW = navigator.getWidth(), nH = navigator.getHeight();

    // Only an axis that can zoom is bounded in size, from the strip's extent divided by the fit up
    // to the whole strip. For example, a strip 200 wide with fit 8 keeps the width between 25 and
    // 200. The other axis keeps the width it asked for.
    if (zoomed->getFitWidth() >= 1.0f)
        bounds.setWidth (juce::jmax (juce::jmin (bounds.getWidth(), nW), (int) ((float) nW / zoomed->getFitWidth())));
    if (zoomed->getFitHeight() >= 1.0f)
        bounds.setHeight (juce::jmax (juce::jmin (bounds.getHeight(), nH), (int) ((float) nH / zoomed->getFitHeight())));

    // The rectangle is pushed back inside the far edge first and then clamped at 0, so a rectangle
    // larger than the strip ends up at the origin.
    if (bounds.getBottom() > nH)
        bounds.setY (nH - bounds.getHeight());
    if (bounds.getRight() > nW)
        bounds.setX (nW - bounds.getWidth());

    bounds.setPosition (juce::jmax (0, bounds.getX()), juce::jmax (0, bounds.getY()));
}

void ZoomerNavigatorRect::paint (juce::Graphics& g)
{
    FrubelLook::fillBackgroundBox (g, 0.0f, 0.0f, (float) getWidth(), (float) getHeight(), -1.0f);
    FrubelLook::drawBevel (g, colourBase, 0.0f, 0.0f, (float) getWidth(), (float) getHeight(), 1.0f, -1.0f);
}

void ZoomerNavigatorRect::resized()
{
    border.setBounds (getLocalBounds());
}

void ZoomerNavigatorRect::mouseMove (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
}

juce::Point<int> ZoomerNavigatorRect::positionInNavigator (const juce::MouseEvent& e) const
{
    return e.getEventRelativeTo (&navigator).getPosition();
}

void ZoomerNavigatorRect::mouseDown (const juce::MouseEvent& e)
{
    const auto p = positionInNavigator (e);
    // Kept in strip coordinates, so a right-button drag measures movement against the strip and
    // not against the moving rectangle.
    lastMouseY = p.y;
    lastMouseX = p.x;

    if (e.mods.isLeftButtonDown())
        dragger.startDraggingComponent (this, e);
}

void ZoomerNavigatorRect::mouseDrag (const juce::MouseEvent& e)
{
    if (e.mods.isLeftButtonDown())
    {
        // A drag on the border resizes the rectangle (the border does that itself).
        if (e.eventComponent == this)
            dragger.dragComponent (this, e, this);

        applyToZoomer();
        return;
    }

    if (! e.mods.isRightButtonDown())
        return;

    auto* zoomed = zoomer.getZoomed();
    auto* target = zoomed != nullptr ? zoomed->getTarget() : nullptr;
    const int nW = navigator.getWidth(), nH = navigator.getHeight();
    if (target == nullptr || nW <= 0 || nH <= 0)
        return;

    const auto p = positionInNavigator (e);
    const int yOld = lastMouseY, xOld = lastMouseX;
    lastMouseY = p.y;
    lastMouseX = p.x;

    // The pointer is mapped onto the target and truncated. For example, x 50 in a strip 200 wide
    // over a target 1000 wide gives 250. Each pixel moved up or left adds 0.01 to the matching
    // factor, so moving up by 10 pixels passes 1.1 as the third argument.
    const auto px = (float) (int) ((float) p.x / (float) nW * (float) target->getWidth());
    const auto py = (float) (int) ((float) p.y / (float) nH * (float) target->getHeight());
    zoomer.zoomBy (px, py, 1.0f + (float) (yOld - p.y) / 100.0f, 1.0f + (float) (xOld - p.x) / 100.0f);
}

void ZoomerNavigatorRect::mouseDoubleClick (const juce::MouseEvent&)
{
    if (auto* zoomed = zoomer.getZoomed())
        zoomed->resetZoom();
    // Called whether or not a zoomed object exists, so without a target the rectangle hides.
    updateFromZoom();
}

//==============================================================================
ZoomerNavigator::ZoomerNavigator (Zoomer& z)
    : zoomer (z)
{
    zoomer.addChangeListener (this);
    addAndMakeVisible (rect);
    // Without nested children, so the navigator hears presses on the rectangle but not on its
    // border.
    rect.addMouseListener (this, false);
}

ZoomerNavigator::~ZoomerNavigator()
{
    rect.removeMouseListener (this);
    zoomer.removeChangeListener (this);
}

void ZoomerNavigator::refreshImage()
{
    // Cleared first, so without a zoomed object or with no size no stale picture stays.
    picture = {};

    if (auto* zoomed = zoomer.getZoomed(); zoomed != nullptr && getWidth() >= 1 && getHeight() >= 1)
        picture = zoomed->getOverviewImage (getWidth(), getHeight());

    repaint();
}

void ZoomerNavigator::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Refreshes only when the message comes from the zoomed object itself.
    if (source != nullptr && source == zoomer.getZoomed())
        refreshImage();
}

void ZoomerNavigator::mouseUp (const juce::MouseEvent& e)
{
    // Releases of presses on the rectangle are the rectangle's own.
    if (e.eventComponent != this)
        return;

    const int w = rect.getWidth(), h = rect.getHeight();
    // Centres the rectangle on the click through its own constraint. For example, a rectangle 80
    // wide clicked at x 30 would start at -10, and checkBounds moves it to 0.
    rect.setBoundsForComponent (&rect, { e.x - w / 2, e.y - h / 2, w, h }, false, false, false, false);
    rect.applyToZoomer();
}

void ZoomerNavigator::resized()
{
    rect.updateFromZoom();
}

void ZoomerNavigator::paint (juce::Graphics& g)
{
    if (picture.isValid())
        g.drawImage (picture, getLocalBounds().toFloat());

    const auto r = rect.getBounds();
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    // Four bands shade everything outside the rectangle: full-height bands to its left and right,
    // and bands above and below it in its columns.
    g.fillRect (0, 0, r.getX(), getHeight());
    g.fillRect (r.getX(), 0, r.getWidth(), r.getY());
    g.fillRect (r.getX(), r.getBottom(), r.getWidth(), getHeight() - r.getBottom());
    g.fillRect (r.getRight(), 0, getWidth() - r.getRight(), getHeight());
}

//==============================================================================
ZoomerViewPort::ZoomerViewPort()
{
    addAndMakeVisible (zoomer);
    zoomer.addClassMessageListener (this);
    // Only the top strip is shown at first. The call right after it brings the new strip in line
    // with the still-empty zoom state.
    switchNavigators (topNavigator);
    changeListenerCallback (nullptr);
}

ZoomerViewPort::~ZoomerViewPort()
{
    zoomer.removeClassMessageListener (this);
    // The strips hold references to the Zoomer and unregister from it when destroyed. The Zoomer
    // is declared after them, so it would be destroyed first, and they are therefore freed here.
    top.reset();
    left.reset();
    right.reset();
    bottom.reset();

    if (auto* z = zoomedComponent.get())
        z->removeChangeListener (this);

    zoomer.setZoomed (nullptr, false);
    changeListenerCallback (nullptr);
}

std::unique_ptr<ZoomerNavigator>& ZoomerViewPort::slotFor (NavigatorFlags which)
{
    switch (which)
    {
        case leftNavigator: return left;
        case rightNavigator: return right;
        case bottomNavigator: return bottom;
        // The top strip and any value not listed share the top slot.
        case topNavigator: break;
    }
    return top;
}

ZoomerNavigator* ZoomerViewPort::getNavigator (NavigatorFlags which) const
{
    // The cast only reaches the non-const slotFor; the slot is read, not changed.
    return const_cast<ZoomerViewPort*> (this)->slotFor (which).get();
}

void ZoomerViewPort::setZoomedComponent (Zoomed* zoomed, bool owned)
{
    // The weak reference yields null for an object already deleted, which is then skipped.
    if (auto* old = zoomedComponent.get())
        old->removeChangeListener (this);

    zoomedComponent = zoomed;
    if (zoomed != nullptr)
        zoomed->addChangeListener (this);

    zoomer.setZoomed (zoomed, owned);
    // Brings the strips in line with the new object at once, without waiting for a message.
    changeListenerCallback (zoomed);
}

void ZoomerViewPort::switchNavigators (int flags)
{
    for (auto which : { leftNavigator, rightNavigator, topNavigator, bottomNavigator })
    {
        auto& slot = slotFor (which);

        if ((flags & which) != 0 && slot == nullptr)
        {
            slot = std::make_unique<ZoomerNavigator> (zoomer);
            addAndMakeVisible (*slot);
        }
        else
        {
            // Also runs for a flagged slot that is already filled, which is therefore removed.
            slot.reset();
        }
    }

    resized();
}

void ZoomerViewPort::resized()
{
    // For example, with a width of 500, a height of 300, a scroll bar width of 18 and the top and
    // left strips shown, the top strip gets (18, 0, 482, 18), the left strip (0, 18, 18, 282) and
    // the Zoomer (18, 18, 482, 282).
    const int s = juce::LookAndFeel::getDefaultLookAndFeel().getDefaultScrollbarWidth();
    const int W = getWidth(), H = getHeight();

    const int leftEdge = left != nullptr ? s : 0;
    const int topEdge = top != nullptr ? s : 0;
    const int centreWidth = W - leftEdge - (right != nullptr ? s : 0);
    const int centreHeight = H - topEdge - (bottom != nullptr ? s : 0);

    if (top != nullptr)
        top->setBounds (leftEdge, 0, centreWidth, s);
    if (bottom != nullptr)
        bottom->setBounds (leftEdge, H - s, centreWidth, s);
    if (left != nullptr)
        left->setBounds (0, topEdge, s, centreHeight);
    if (right != nullptr)
        right->setBounds (W - s, topEdge, s, centreHeight);

    zoomer.setBounds (leftEdge, topEdge, centreWidth, centreHeight);
    changeListenerCallback (zoomedComponent.get());
}

void ZoomerViewPort::changeListenerCallback (juce::ChangeBroadcaster*)
{
    auto* zoomed = zoomedComponent.get();
    // Only an axis whose fit is above 1 gets resizable edges; otherwise its thickness is 0.
    const int horizontal = zoomed != nullptr && zoomed->getFitWidth() > 1.0f ? ZoomerNavigatorRect::borderThickness : 0;
    const int vertical = zoomed != nullptr && zoomed->getFitHeight() > 1.0f ? ZoomerNavigatorRect::borderThickness : 0;

    for (auto* navigator : { top.get(), left.get(), right.get(), bottom.get() })
    {
        if (navigator == nullptr)
            continue;

        navigator->getRect().updateFromZoom();
        navigator->refreshImage();
        // The order is top, left, bottom, right, so the top and bottom edges follow the vertical
        // fit and the left and right edges the horizontal fit.
        navigator->getRect().getBorder().setBorderThickness ({ vertical, horizontal, vertical, horizontal });
    }
}

} // namespace vesk
