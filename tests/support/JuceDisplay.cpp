// JUCE's X11 declarations are needed here (and only here) to reach the display JUCE opened.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "tests/support/JuceDisplay.h"

namespace vesk::test
{
namespace
{
juce::X11Symbols& x11() { return *juce::X11Symbols::getInstance(); }
::Display* juceDisplay() { return juce::XWindowSystem::getInstance()->getDisplay(); }
} // namespace

int queuedXEvents()
{
    // JUCE's X lock is held for each use of its connection, so another JUCE thread does not touch
    // the display mid-call.
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    // QueuedAlready counts only events Xlib has already read, without reading from the server or
    // flushing.
    return x11().xEventsQueued (juceDisplay(), QueuedAlready);
}

void roundTripOnJuceDisplay()
{
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    // False keeps the events that arrive before the reply in the queue rather than discarding
    // them.
    x11().xSync (juceDisplay(), False);
}

void lookForOtherEvents (unsigned long window)
{
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    XEvent event;
    // Each check reads whatever input has arrived into Xlib's queue, so the loop leaves other
    // events queued while consuming any GravityNotify events.
    while (x11().xCheckTypedWindowEvent (juceDisplay(), (::Window) window, GravityNotify, &event)) {}
}

void sendCloseRequest (unsigned long window)
{
    // A connection of its own makes this another client, and needs no JUCE lock.
    auto* other = x11().xOpenDisplay (nullptr);
    if (other == nullptr)
        return;

    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = (::Window) window;
    event.xclient.message_type = x11().xInternAtom (other, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) x11().xInternAtom (other, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    // With no event mask, the event goes only to the client that created the window.
    x11().xSendEvent (other, (::Window) window, False, NoEventMask, &event);
    x11().xSync (other, False);
    x11().xCloseDisplay (other);
}

void resizeFromAnotherClient (unsigned long window, int width, int height)
{
    auto* other = x11().xOpenDisplay (nullptr);
    if (other == nullptr)
        return;

    x11().xResizeWindow (other, (::Window) window, (unsigned int) width, (unsigned int) height);
    // The sync waits for the server to process the resize before the connection closes.
    x11().xSync (other, False);
    x11().xCloseDisplay (other);
}

juce::Point<int> windowSizeOnServer (unsigned long window)
{
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    ::Window root = 0;
    int x = 0, y = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    // A failed query gives a size of 0 by 0.
    if (! x11().xGetGeometry (juceDisplay(), (::Drawable) window, &root, &x, &y, &width, &height, &border, &depth))
        return {};
    return { (int) width, (int) height };
}
} // namespace vesk::test
