/*
 * Sends synthetic mouse gestures to a component and then to its listeners, and renders components
 * into images so that tests can count pixels. press stores the press point and the modifiers, and
 * dragTo and release reuse them, so every event of one gesture carries the same origin and
 * buttons. drag and doubleClick are built from those calls. snapshot renders a component into an
 * image, and countPixelsNotOf then counts the pixels in a clipped area that differ from a given
 * colour.
 */
#include "tests/instrument/views/ViewTestSupport.h"

namespace vesk::test
{
MouseGesture::MouseGesture (juce::Component& t, std::initializer_list<juce::MouseListener*> l)
    : target (&t), listeners (l)
{
}

template <typename Handler>
void MouseGesture::send (Handler handler, const juce::MouseEvent& e)
{
    // A handler may delete the component (a rebuilt view): then the listeners hear nothing more.
    if (auto* c = target.getComponent())
        (c->*handler) (e);
    else
        return;

    // The target is checked again before each listener because an earlier listener may also delete
    // the component.
    for (auto* listener : listeners)
        if (target != nullptr)
            (listener->*handler) (e);
}

void MouseGesture::press (juce::Point<int> at, juce::ModifierKeys m)
{
    // pressPosition stays fixed, because later drag and up events report it as the mouse-down
    // position.
    pressPosition = position = at;
    mods = m;
    dragged = false;
    if (target != nullptr)
        send (&juce::MouseListener::mouseDown, mouseEventOn (*target, at.toFloat(), at.toFloat(), mods));
}

void MouseGesture::dragTo (juce::Point<int> to)
{
    position = to;
    dragged = true;
    if (target != nullptr)
        send (&juce::MouseListener::mouseDrag, mouseEventOn (*target, to.toFloat(), pressPosition.toFloat(), mods, 1, true));
}

void MouseGesture::release()
{
    // JUCE's release still carries the button that was down.
    if (target != nullptr)
        send (&juce::MouseListener::mouseUp, mouseEventOn (*target, position.toFloat(), pressPosition.toFloat(), mods, 1, dragged));
}

void MouseGesture::doubleClick (juce::Point<int> at)
{
    // A plain click comes first, then a second down and up with click count 2, and finally
    // mouseDoubleClick.
    press (at);
    release();
    if (target != nullptr)
        send (&juce::MouseListener::mouseDown, mouseEventOn (*target, at.toFloat(), at.toFloat(), mods, 2));
    if (target != nullptr)
        send (&juce::MouseListener::mouseUp, mouseEventOn (*target, at.toFloat(), at.toFloat(), mods, 2));
    if (target != nullptr)
        send (&juce::MouseListener::mouseDoubleClick, mouseEventOn (*target, at.toFloat(), at.toFloat(), mods, 2));
}

void MouseGesture::drag (juce::Point<int> from, juce::Point<int> to, juce::ModifierKeys m)
{
    press (from, m);

    // Example: going from (0,0) to (25,0) gives a distance of 25, so ceil(2.5) = 3 steps, and
    // integer division places the drags at x 8, 16 and 25. A zero distance still gives one step.
    const auto steps = juce::jmax (1, (int) std::ceil (from.getDistanceFrom (to) / 10.0f));
    for (int i = 1; i <= steps; ++i)
        dragTo (from + (to - from) * i / steps);

    release();
}

juce::Image snapshot (juce::Component& component, juce::Colour background)
{
    // jmax keeps the image at least 1 x 1, so a component of zero size still yields a valid,
    // cleared image.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()), true);
    juce::Graphics g (image);
    g.fillAll (background);
    component.paintEntireComponent (g, true);
    return image;
}

int countPixelsNotOf (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    int n = 0;
    // Clipping keeps getPixelAt inside the image. An area wholly outside the image counts 0.
    const auto clipped = area.getIntersection (image.getBounds());
    for (int y = clipped.getY(); y < clipped.getBottom(); ++y)
        for (int x = clipped.getX(); x < clipped.getRight(); ++x)
            if (image.getPixelAt (x, y).getARGB() != colour.getARGB())
                ++n;
    return n;
}
} // namespace vesk::test
