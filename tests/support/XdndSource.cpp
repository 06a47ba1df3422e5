// JUCE's X11 declarations are needed here to speak to the server over a connection of our own.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "tests/support/XdndSource.h"

namespace vesk::test
{
namespace
{
// Xlib calls go through JUCE's table of libX11 functions, which JUCE loads at run time.
juce::X11Symbols& x11() { return *juce::X11Symbols::getInstance(); }

::Atom atom (::Display* display, const char* name)
{
    // False creates the atom if it is missing, and the same name always yields the same atom, so
    // the comparisons below hold.
    return x11().xInternAtom (display, name, False);
}
// Answers the window's request for the dragged list with its bytes.
void serve (::Display* display, const juce::MemoryBlock& list, const XSelectionRequestEvent& request)
{
    XEvent reply {};
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = display;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    // A reply left with property None tells the requestor that its target was refused; only
    // text/uri-list is served.
    reply.xselection.property = None;

    if (request.target == atom (display, "text/uri-list"))
    {
        // The bytes go verbatim into the requestor's property with format 8, and the reply then
        // names that property.
        x11().xChangeProperty (display, request.requestor, request.property, request.target, 8, PropModeReplace,
                               static_cast<const unsigned char*> (list.getData()), (int) list.getSize());
        reply.xselection.property = request.property;
    }

    x11().xSendEvent (display, request.requestor, False, NoEventMask, &reply);
    x11().xFlush (display);
}
} // namespace

XdndSource::XdndSource (const juce::MemoryBlock& uriList)
    : list (uriList)
{
    // This is a connection separate from JUCE's, so its events arrive only through the xPending
    // loop in dropOn.
    display = x11().xOpenDisplay (nullptr);
    if (display == nullptr)
        return;

    XSetWindowAttributes attributes {};
    // A 1x1 InputOnly window off the screen, never mapped, exists only to own the selection and to
    // be named as the drag's source.
    source = x11().xCreateWindow (display, x11().xDefaultRootWindow (display), -10, -10, 1, 1, 0, CopyFromParent,
                                  InputOnly, CopyFromParent, 0, &attributes);
}

XdndSource::~XdndSource()
{
    if (display == nullptr)
        return;

    if (source != 0)
        x11().xDestroyWindow (display, source);
    x11().xCloseDisplay (display);
}

void XdndSource::sendToTarget (unsigned long type, long l1, long l2, long l3, long l4)
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.display = display;
    event.xclient.window = target;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    // Every XDND message carries the source window in its first field.
    event.xclient.data.l[0] = (long) source;
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    x11().xSendEvent (display, target, False, NoEventMask, &event);
    x11().xFlush (display);
}

bool XdndSource::dropOn (void* nativeWindow, juce::Point<int> onScreen, const std::function<void()>& pump, int timeoutMs)
{
    if (display == nullptr)
        return false;

    // The peer's native handle is the X window id, converted through a pointer-sized integer.
    target = (::Window) (juce::pointer_sized_uint) nativeWindow;
    // Owning XdndSelection routes the target's SelectionRequest for the list to this connection.
    x11().xSetSelectionOwner (display, atom (display, "XdndSelection"), source, CurrentTime);

    // Version 3 (the newest JUCE speaks), the list's one type given in the message.
    sendToTarget (atom (display, "XdndEnter"), 3L << 24, (long) atom (display, "text/uri-list"), None, None);
    // x goes in the high 16 bits and y in the low 16: (100, 40) packs to 100 << 16 | 40 = 6553640.
    sendToTarget (atom (display, "XdndPosition"), 0, ((long) onScreen.x << 16) | (onScreen.y & 0xffff), CurrentTime,
                  (long) atom (display, "XdndActionCopy"));

    bool dropped = false;
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (juce::Time::getMillisecondCounter() < end)
    {
        // pump runs JUCE's message loop, which is where the window reads these messages and
        // answers them.
        pump();

        while (x11().xPending (display) > 0)
        {
            XEvent event {};
            x11().xNextEvent (display, &event);

            // A request for the list can come in any round, before or after the drop, so it is
            // served wherever it appears.
            if (event.type == SelectionRequest)
                serve (display, list, event.xselectionrequest);
            else if (event.type == ClientMessage && event.xclient.message_type == atom (display, "XdndStatus") && ! dropped)
            {
                // The window takes the drag: drop.
                if ((event.xclient.data.l[1] & 1) == 0)
                    return false;
                sendToTarget (atom (display, "XdndDrop"), 0, CurrentTime, 0, 0);
                // dropped keeps later XdndStatus messages from sending XdndDrop again.
                dropped = true;
            }
            else if (event.type == ClientMessage && event.xclient.message_type == atom (display, "XdndFinished"))
                return true;
        }

        juce::Thread::sleep (1);
    }

    // Reached only on timeout; a refused drag has already returned false above.
    return false;
}
} // namespace vesk::test
