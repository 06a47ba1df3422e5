#include "framework/gui/FrubelLook.h"
#include "framework/gui/ZoomerViewPort.h"
#include "tests/framework/objects/ChangeCounter.h"
#include "tests/support/MessagePump.h"
#include "tests/support/PeerMouse.h"
#include "tests/support/WantSkips.h"
#include "tests/support/WindowSystem.h"

#include <gtest/gtest.h>

namespace vesk
{
namespace
{

// A view that owns the object making it zoomable, as the instrument's loop view does.
struct ZoomableView : juce::Component
{
    ZoomableView()
    {
        zoomed.setFitWidth (4.0f);
        zoomed.setFitHeight (1.0f);
    }

    Zoomed zoomed { this, true };
};

// A synthesised event on a component (for handlers that read only the event).
juce::MouseEvent eventOn (juce::Component& c, juce::Point<float> position, juce::ModifierKeys mods = {})
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), position, mods,
             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY, &c, &c, now, position, now, 1, false };
}

// A 400 x 118 view port (the top strip 18 high, the Zoomer 400 x 100 below it) showing a view
// with horizontal fit 4 and vertical fit 1.
struct ZoomTest : ::testing::Test
{
    ZoomTest()
    {
        viewPort.setBounds (0, 0, 400, 118);
        viewPort.setZoomedComponent (&view.zoomed, false);
    }

    // Puts the view port into a window on the desktop, for real mouse input.
    bool openWindow()
    {
        if (! test::hasDisplay())
            return false;

        window.addAndMakeVisible (viewPort);
        window.setBounds (50, 50, 400, 118);
        window.addToDesktop (0);
        window.setVisible (true);
        return true;
    }

    ZoomerNavigatorRect& rect() { return viewPort.getNavigator (ZoomerViewPort::topNavigator)->getRect(); }
    Zoomer& zoomer() { return viewPort.getZoomer(); }

    FrubelLook::Ptr look { getSharedLookAndFeel() };
    ZoomableView view;
    juce::Component window;
    ZoomerViewPort viewPort;
};

//==============================================================================
TEST_F (ZoomTest, TheViewPortLaysOutItsStrips)
{
    EXPECT_EQ (viewPort.getNavigator (ZoomerViewPort::topNavigator)->getBounds(), juce::Rectangle<int> (0, 0, 400, 18));
    EXPECT_EQ (zoomer().getBounds(), juce::Rectangle<int> (0, 18, 400, 100));
    EXPECT_EQ (view.getBounds(), juce::Rectangle<int> (0, 0, 400, 100));
    EXPECT_EQ (rect().getBounds(), juce::Rectangle<int> (0, 0, 400, 18));

    // Only the horizontal axis zooms: the rectangle resizes sideways only.
    EXPECT_EQ (rect().getBorder().getBorderThickness(), juce::BorderSize<int> (0, 5, 0, 5));
    view.zoomed.setFitWidth (1.0f);
    viewPort.changeListenerCallback (&view.zoomed);
    EXPECT_EQ (rect().getBorder().getBorderThickness(), juce::BorderSize<int> (0));

    viewPort.switchNavigators (ZoomerViewPort::topNavigator);
    EXPECT_EQ (viewPort.getNavigator (ZoomerViewPort::topNavigator), nullptr);
    EXPECT_EQ (zoomer().getBounds(), juce::Rectangle<int> (0, 0, 400, 118));

    viewPort.switchNavigators (ZoomerViewPort::leftNavigator | ZoomerViewPort::bottomNavigator);
    EXPECT_EQ (viewPort.getNavigator (ZoomerViewPort::leftNavigator)->getBounds(), juce::Rectangle<int> (0, 0, 18, 100));
    EXPECT_EQ (viewPort.getNavigator (ZoomerViewPort::bottomNavigator)->getBounds(),
               juce::Rectangle<int> (18, 100, 382, 18));
    EXPECT_EQ (zoomer().getBounds(), juce::Rectangle<int> (18, 0, 382, 100));
}

TEST_F (ZoomTest, TheWheelZoomsAroundTheMouseWithinOneAndTheFit)
{
    if (! openWindow())
        QUELIX_SKIP_WITHOUT_DISPLAY() << "needs a display";

    const test::PeerMouse mouse (window);
    test::ChangeCounter zoomerChanges (zoomer()), zoomedChanges (view.zoomed);
    zoomerChanges.flush();
    zoomedChanges.flush();

    // Over the view's left edge: the edge stays, the view grows to 600.
    mouse.wheel (0.0f, 68.0f, 0.5f);
    EXPECT_FLOAT_EQ (zoomer().getZoomX(), 1.5f);
    EXPECT_EQ (view.getBounds(), juce::Rectangle<int> (0, 0, 600, 100));
    EXPECT_EQ (zoomerChanges.flush(), 1);
    EXPECT_EQ (zoomedChanges.flush(), 1);

    // With Shift the step would zoom vertically, which the fit of 1 forbids: only the view's own
    // message goes out.
    mouse.wheel (0.0f, 68.0f, 0.5f, juce::ModifierKeys::shiftModifier);
    EXPECT_FLOAT_EQ (zoomer().getZoomY(), 1.0f);
    EXPECT_EQ (view.getBounds(), juce::Rectangle<int> (0, 0, 600, 100));
    EXPECT_EQ (zoomerChanges.flush(), 0);
    EXPECT_EQ (zoomedChanges.flush(), 1);

    // Elsewhere, the point under the mouse stays under it (within a pixel).
    const float pointInView = 300.0f - (float) view.getX();
    mouse.wheel (300.0f, 68.0f, 0.5f);
    EXPECT_NEAR ((float) view.getX() + pointInView * 1.5f, 300.0f, 1.0f);

    struct Case
    {
        float delta, zoom;
        int width;
    };

    for (auto c : { Case { 0.5f, 4.0f, 1600 }, Case { -0.5f, 1.0f, 400 } })
    {
        for (int i = 0; i < 8; ++i)
            mouse.wheel (200.0f, 68.0f, c.delta);

        EXPECT_FLOAT_EQ (zoomer().getZoomX(), c.zoom) << c.delta;
        EXPECT_EQ (view.getWidth(), c.width) << c.delta;
        EXPECT_LE (view.getX(), 0);
        EXPECT_GE (view.getRight(), 400);
    }
}

TEST_F (ZoomTest, PanningKeepsTheViewportCovered)
{
    if (! openWindow())
        QUELIX_SKIP_WITHOUT_DISPLAY() << "needs a display";

    zoomer().zoomBy (0.0f, 0.0f, 2.0f, 1.0f);
    ASSERT_EQ (view.getWidth(), 800);

    const test::PeerMouse mouse (window);
    const juce::ModifierKeys middle (juce::ModifierKeys::middleButtonModifier);

    struct Case
    {
        float toX;
        int expectedX;
    };

    for (auto c : { Case { 300.0f, 0 }, Case { 100.0f, -100 }, Case { -900.0f, -400 } })
    {
        mouse (200.0f, 68.0f, middle);
        mouse (c.toX, 68.0f, middle);
        mouse (c.toX, 68.0f);
        EXPECT_EQ (view.getX(), c.expectedX) << c.toX;
        EXPECT_FLOAT_EQ (zoomer().getPositionX(), (float) c.expectedX / 400.0f) << c.toX;
    }

    // With Control held the drag draws the rubber band instead, and moves nothing.
    const auto ctrlMiddle = middle.withFlags (juce::ModifierKeys::ctrlModifier);
    mouse (100.0f, 40.0f, ctrlMiddle);
    mouse (50.0f, 90.0f, ctrlMiddle);
    auto& band = view.zoomed.getRubberBand();
    EXPECT_TRUE (band.isVisible());
    EXPECT_EQ (band.getParentComponent(), &view);
    EXPECT_EQ (band.getBounds(), juce::Rectangle<int> (450, 22, 50, 50));
    mouse (50.0f, 90.0f);
    EXPECT_FALSE (band.isVisible());
    EXPECT_EQ (band.getParentComponent(), nullptr);
    EXPECT_EQ (view.getX(), -400);

    // The left button does not pan.
    mouse (200.0f, 68.0f, juce::ModifierKeys::leftButtonModifier);
    mouse (300.0f, 68.0f, juce::ModifierKeys::leftButtonModifier);
    mouse (300.0f, 68.0f);
    EXPECT_EQ (view.getX(), -400);
}

TEST_F (ZoomTest, TheNavigatorRectangleSteersTheZoom)
{
    if (! openWindow())
        QUELIX_SKIP_WITHOUT_DISPLAY() << "needs a display";

    const test::PeerMouse mouse (window);
    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);

    zoomer().zoomBy (0.0f, 0.0f, 2.0f, 1.0f);
    viewPort.changeListenerCallback (&view.zoomed);
    ASSERT_EQ (rect().getBounds(), juce::Rectangle<int> (0, 0, 200, 18));

    // Dragged against the right edge, the rectangle shows the view's right end.
    mouse (100.0f, 9.0f, left);
    mouse (500.0f, 9.0f, left);
    mouse (500.0f, 9.0f);
    EXPECT_EQ (rect().getX(), 200);
    EXPECT_EQ (view.getRight(), 400);

    // Resized by its left border it stops at a quarter of the navigator (zoom 4) and at the
    // whole of it (zoom 1).
    struct Case
    {
        float toX;
        int width;
        float zoom;
    };

    for (auto c : { Case { 390.0f, 100, 4.0f }, Case { -300.0f, 400, 1.0f } })
    {
        const float border = (float) rect().getX() + 2.0f;
        mouse (border, 9.0f, left);
        mouse (c.toX, 9.0f, left);
        mouse (c.toX, 9.0f);
        EXPECT_EQ (rect().getWidth(), c.width) << c.toX;
        EXPECT_FLOAT_EQ (zoomer().getZoomX(), c.zoom) << c.toX;
    }
}

TEST_F (ZoomTest, NavigatorClicksRightDragsAndDoubleClicks)
{
    zoomer().zoomBy (0.0f, 0.0f, 4.0f, 1.0f);
    viewPort.changeListenerCallback (&view.zoomed);
    ASSERT_EQ (rect().getBounds(), juce::Rectangle<int> (0, 0, 100, 18));
    auto& navigator = *viewPort.getNavigator (ZoomerViewPort::topNavigator);

    // A click beside the rectangle centres it there, as far as the navigator allows.
    struct Case
    {
        float clickX;
        int rectX;
    };

    for (auto c : { Case { 300.0f, 250 }, Case { 390.0f, 300 }, Case { 10.0f, 0 } })
    {
        navigator.mouseUp (eventOn (navigator, { c.clickX, 9.0f }));
        viewPort.changeListenerCallback (&view.zoomed);
        EXPECT_EQ (rect().getX(), c.rectX) << c.clickX;
        EXPECT_EQ (view.getX(), -c.rectX * 4) << c.clickX;
    }

    // A right-button drag zooms by 1 % per pixel: up zooms in horizontally.
    zoomer().zoomBy (0.0f, 0.0f, 0.5f, 1.0f);
    const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);
    rect().mouseDown (eventOn (rect(), { 10.0f, 15.0f }, right));
    rect().mouseDrag (eventOn (rect(), { 10.0f, 5.0f }, right));
    EXPECT_NEAR (zoomer().getZoomX(), 2.0f * 1.1f, 1.0e-5f);

    // A double click resets the zoom; the rectangle covers the whole navigator again.
    rect().mouseDoubleClick (eventOn (rect(), { 5.0f, 5.0f }));
    EXPECT_FLOAT_EQ (zoomer().getZoomX(), 1.0f);
    EXPECT_FLOAT_EQ (zoomer().getPositionX(), 0.0f);
    EXPECT_EQ (rect().getBounds(), navigator.getLocalBounds());
    EXPECT_EQ (view.getBounds(), juce::Rectangle<int> (0, 0, 400, 100));
}

TEST (Zoom, ATargetThatGoesFirstLeavesNothingBehind)
{
    ZoomerViewPort viewPort;
    viewPort.setBounds (0, 0, 300, 118);

    // A view owning its zoomed object, deleted while shown.
    auto view = std::make_unique<ZoomableView>();
    viewPort.setZoomedComponent (&view->zoomed, false);
    view.reset();
    EXPECT_EQ (viewPort.getZoomer().getZoomed(), nullptr);
    viewPort.setBounds (0, 0, 320, 118);

    // A zoomed object outliving its target.
    auto target = std::make_unique<juce::Component>();
    Zoomed zoomed (target.get(), true);
    zoomed.setFitWidth (4.0f);
    viewPort.setZoomedComponent (&zoomed, false);
    target.reset();
    zoomed.zoomBy (10.0f, 10.0f, true, 2.0f, 1.0f);
    zoomed.resetZoom();
    viewPort.changeListenerCallback (&zoomed);
    viewPort.setZoomedComponent (nullptr, false);
}

TEST (Zoom, AnEmptyViewportOrTargetDividesByNothing)
{
    ZoomableView view;
    Zoomer zoomer;
    zoomer.setZoomed (&view.zoomed, false);

    // No size at all: nothing is laid out, and the positions stay numbers.
    view.zoomed.zoomBy (5.0f, 5.0f, true, 2.0f, 1.0f);
    EXPECT_TRUE (std::isfinite (zoomer.getPositionX()));
    EXPECT_TRUE (std::isfinite (zoomer.getPositionY()));
    EXPECT_EQ (view.getWidth(), 0);

    // A zoomed object without a Zoomer keeps its own state.
    zoomer.setZoomed (nullptr, false);
    view.zoomed.resetZoom();
    EXPECT_FLOAT_EQ (view.zoomed.getZoomX(), 1.0f);
}

} // namespace
} // namespace vesk
