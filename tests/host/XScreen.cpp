/*
 * Wraps X11 client calls for tests: reading screen pixels, finding top-level windows by name and
 * where they are, sending window-manager close requests, and faking pointer and key input through
 * the XTest extension. Each free function opens a short-lived connection of its own through
 * Connection and closes it on return, so none shares a display with the program under test or with
 * another call. Backdrop and PointerInput instead keep one connection for their whole lifetime.
 * The pointer helpers send each fake event through FakeInput, which runs the caller's hook after
 * every event so a test can let the program react between steps.
 */
#include "XScreen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace xscreen
{
namespace
{
// Owns one display connection for a scope; display is null when XOpenDisplay fails, and each
// function that makes one checks that before using it.
struct Connection
{
    Connection() : display (XOpenDisplay (nullptr)) {}
    ~Connection()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }
    Display* display;
};

// Calls visit (window, name) for each mapped child of parent that has a name, lowest in the stack
// first.
void forEachNamedChild (Display* display, Window parent, const std::function<void (Window, const std::string&)>& visit)
{
    Window root = 0, parentOut = 0, *children = nullptr;
    unsigned int count = 0;
    // XQueryTree lists children bottom to top in stacking order, which is where the lowest-first
    // order comes from; when it fails nothing is visited.
    if (XQueryTree (display, parent, &root, &parentOut, &children, &count) == 0)
        return;

    for (unsigned int i = 0; i < count; ++i)
    {
        // The name may be stored as UTF-8 text, which XFetchName does not read.
        XWindowAttributes attributes;
        XTextProperty windowName {};
        // Only viewable windows count, so unmapped ones and those under an unmapped parent are
        // skipped; the name is built with nitems as its length because the property value need not
        // end in a null.
        if (XGetWindowAttributes (display, children[i], &attributes) != 0 && attributes.map_state == IsViewable
            && XGetWMName (display, children[i], &windowName) != 0 && windowName.value != nullptr)
        {
            visit (children[i], std::string (reinterpret_cast<const char*> (windowName.value), windowName.nitems));
            XFree (windowName.value);
        }
    }

    if (children != nullptr)
        XFree (children);
}

// The mapped children of parent named name, lowest in the stack first.
std::vector<Window> findIn (Display* display, Window parent, const std::string& name)
{
    std::vector<Window> found;
    forEachNamedChild (display, parent, [&] (Window window, const std::string& windowName) {
        // The match is exact, and every window with the name is kept, not just the first.
        if (windowName == name)
            found.push_back (window);
    });
    return found;
}
} // namespace

bool hasExtension (const std::string& name)
{
    Connection c;
    int opcode = 0, event = 0, error = 0;
    // False both when no display can be opened and when the server lacks the extension.
    return c.display != nullptr && XQueryExtension (c.display, name.c_str(), &opcode, &event, &error) != 0;
}

bool capture (int x, int y, int width, int height, std::vector<std::uint32_t>& pixels)
{
    Connection c;
    if (c.display == nullptr)
        return false;

    auto* image = XGetImage (c.display, DefaultRootWindow (c.display), x, y, (unsigned int) width,
                             (unsigned int) height, AllPlanes, ZPixmap);
    // The rectangle is in root-window coordinates; when no image comes back, pixels is left as it
    // was.
    if (image == nullptr)
        return false;

    pixels.resize ((size_t) width * (size_t) height);
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            pixels[(size_t) row * (size_t) width + (size_t) column] = 0xff000000u | (std::uint32_t) (XGetPixel (image, column, row) & 0xffffff);

    XDestroyImage (image);
    return true;
}

bool captureWindow (unsigned long window, std::vector<std::uint32_t>& pixels)
{
    int x = 0, y = 0, right = 0, bottom = 0;
    {
        Connection c;
        XWindowAttributes attributes;
        Window child = 0;
        // The window's origin is translated to root coordinates; this connection closes at the end
        // of the block, before capture opens its own.
        if (c.display == nullptr || window == 0 || XGetWindowAttributes (c.display, window, &attributes) == 0
            || XTranslateCoordinates (c.display, window, DefaultRootWindow (c.display), 0, 0, &x, &y, &child) == 0)
            return false;

        // The rectangle is clipped to the screen: a window at x = -20 and 100 wide gives right =
        // 80 and then x = 0, so 80 columns are captured.
        right = std::min (x + attributes.width, DisplayWidth (c.display, DefaultScreen (c.display)));
        bottom = std::min (y + attributes.height, DisplayHeight (c.display, DefaultScreen (c.display)));
        x = std::max (x, 0);
        y = std::max (y, 0);
    }
    // A window lying wholly off the screen gives an empty rectangle and false.
    return right > x && bottom > y && capture (x, y, right - x, bottom - y, pixels);
}

unsigned long findWindowNamed (const std::string& name)
{
    Connection c;
    if (c.display == nullptr)
        return 0;

    const auto found = findIn (c.display, DefaultRootWindow (c.display), name);
    // When several windows share the name, the lowest in the stack is returned; 0 when none does.
    return found.empty() ? 0 : found.front();
}

std::vector<std::string> mappedWindowNames()
{
    std::vector<std::string> names;
    Connection c;
    if (c.display != nullptr)
        forEachNamedChild (c.display, DefaultRootWindow (c.display), [&names] (Window, const std::string& name) { names.push_back (name); });
    return names;
}

std::vector<Area> windowsNamed (const std::string& name)
{
    std::vector<Area> areas;
    Connection c;
    if (c.display == nullptr)
        return areas;

    const auto root = DefaultRootWindow (c.display);
    for (auto window : findIn (c.display, root, name))
    {
        XWindowAttributes attributes;
        Area area;
        Window child = 0;
        // A window whose attributes or position cannot be read is left out, so there may be fewer
        // areas than matching windows.
        if (XGetWindowAttributes (c.display, window, &attributes) != 0
            && XTranslateCoordinates (c.display, window, root, 0, 0, &area.x, &area.y, &child) != 0)
        {
            area.width = attributes.width;
            area.height = attributes.height;
            areas.push_back (area);
        }
    }
    return areas;
}

Backdrop::Backdrop()
{
    auto* d = XOpenDisplay (nullptr);
    if (d == nullptr)
        return;

    display = d;
    const auto screen = DefaultScreen (d);
    XSetWindowAttributes attributes {};
    // override_redirect keeps a window manager from decorating, moving or resizing the
    // screen-sized window.
    attributes.override_redirect = True;
    attributes.background_pixel = colour & 0xffffff; // a 24-bit TrueColor visual's pixel
    window = XCreateWindow (d, RootWindow (d, screen), 0, 0, (unsigned int) DisplayWidth (d, screen),
                            (unsigned int) DisplayHeight (d, screen), 0, CopyFromParent, InputOutput, CopyFromParent,
                            CWOverrideRedirect | CWBackPixel, &attributes);
    XMapWindow (d, window);
    // Lowered beneath every other top-level window, it gives captures a known colour behind them;
    // XSync makes it mapped before the constructor returns.
    XLowerWindow (d, window);
    XSync (d, False);
}

Backdrop::~Backdrop()
{
    if (display == nullptr)
        return;

    auto* d = static_cast<Display*> (display);
    XDestroyWindow (d, window);
    XCloseDisplay (d);
}

namespace
{
bool sendCloseRequest (Display* display, unsigned long window)
{
    // Builds the WM_DELETE_WINDOW client message a window manager sends when a user closes a
    // window; with an empty event mask it goes to the client that created the window, and the
    // result only tells that Xlib could encode it.
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) XInternAtom (display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    return XSendEvent (display, window, False, NoEventMask, &event) != 0;
}
} // namespace

bool requestClose (unsigned long window)
{
    Connection c;
    if (c.display == nullptr || window == 0)
        return false;

    const bool sent = sendCloseRequest (c.display, window);
    XFlush (c.display);
    return sent;
}

bool requestCloseWhileServerHeld (unsigned long window, int holdMs)
{
    Connection c;
    if (c.display == nullptr || window == 0)
        return false;

    // While the grab lasts the server serves only this connection, so the program owning the
    // window stalls for holdMs and gets the close request only after the ungrab.
    XGrabServer (c.display);
    XSync (c.display, False);
    std::this_thread::sleep_for (std::chrono::milliseconds (holdMs));
    const bool sent = sendCloseRequest (c.display, window);
    // Passed on to the program before the server serves it again.
    XSync (c.display, False);
    XUngrabServer (c.display);
    XSync (c.display, False);
    return sent;
}

PointerInput::PointerInput()
{
    auto* d = XOpenDisplay (nullptr);
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    // display is kept even when XTest is missing, so the destructor still closes it; usable stays
    // false and every method then does nothing.
    usable = d != nullptr && XTestQueryExtension (d, &eventBase, &errorBase, &major, &minor);
    display = d;
}

PointerInput::~PointerInput()
{
    if (display != nullptr)
        XCloseDisplay (static_cast<Display*> (display));
}

void PointerInput::moveTo (int x, int y)
{
    if (! usable)
        return;
    // Screen -1 moves the pointer on its current screen; the XSync after each event makes the
    // server handle it before the next step or hook.
    XTestFakeMotionEvent (static_cast<Display*> (display), -1, x, y, CurrentTime);
    XSync (static_cast<Display*> (display), False);
}

void PointerInput::button (unsigned int number, bool down)
{
    if (! usable)
        return;
    XTestFakeButtonEvent (static_cast<Display*> (display), number, down ? True : False, CurrentTime);
    XSync (static_cast<Display*> (display), False);
}

void PointerInput::holdServer (bool hold)
{
    if (! usable)
        return;
    auto* d = static_cast<Display*> (display);
    // The grab is taken on this object's own connection, so fake events it sends still go through
    // while every other client waits; XSync puts the grab in force before returning.
    if (hold)
        XGrabServer (d);
    else
        XUngrabServer (d);
    XSync (d, False);
}

namespace
{
// Pointer input whose every event is followed by afterEachEvent.
class FakeInput
{
public:
    explicit FakeInput (const std::function<void()>& after) : afterEachEvent (after) {}

    bool isUsable() const { return input.isUsable(); }

    void moveTo (int x, int y)
    {
        input.moveTo (x, y);
        sent();
    }

    void button (unsigned int number, bool down)
    {
        input.button (number, down);
        sent();
    }

private:
    void sent()
    {
        // An empty hook is allowed and then nothing runs after an event.
        if (afterEachEvent)
            afterEachEvent();
    }

    PointerInput input;
    std::function<void()> afterEachEvent;
};
} // namespace

bool dragPointer (int fromX, int fromY, int toX, int toY, int steps, const std::function<void()>& afterEachEvent)
{
    FakeInput input (afterEachEvent);
    if (! input.isUsable())
        return false;

    input.moveTo (fromX, fromY);
    input.button (1, true);
    for (int i = 1; i <= steps; ++i)
        input.moveTo (fromX + (toX - fromX) * i / steps, fromY + (toY - fromY) * i / steps);
    input.button (1, false);
    return true;
}

bool movePointer (int x, int y, const std::function<void()>& afterEachEvent)
{
    FakeInput input (afterEachEvent);
    if (! input.isUsable())
        return false;

    input.moveTo (x, y);
    return true;
}

bool clickPointer (int x, int y, const std::function<void()>& afterEachEvent)
{
    // A click is a drag of zero steps: a move, a press and a release, with the hook after each.
    return dragPointer (x, y, x, y, 0, afterEachEvent);
}

bool scrollPointer (int x, int y, int notches, const std::function<void()>& afterEachEvent)
{
    FakeInput input (afterEachEvent);
    if (! input.isUsable())
        return false;

    // X reports the wheel as buttons 4 (up) and 5 (down).
    input.moveTo (x, y);
    // Each notch is a press and a release; zero notches only move the pointer.
    for (int i = 0; i < std::abs (notches); ++i)
    {
        input.button (notches > 0 ? 4 : 5, true);
        input.button (notches > 0 ? 4 : 5, false);
    }
    return true;
}

bool pressKeys (unsigned long window, const std::vector<std::string>& keys)
{
    Connection c;
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (c.display == nullptr || window == 0 || ! XTestQueryExtension (c.display, &eventBase, &errorBase, &major, &minor))
        return false;

    std::vector<KeyCode> codes;
    for (const auto& key : keys)
    {
        // Keys are keysym names as XStringToKeysym reads them; any name without a keycode fails
        // before anything is sent.
        const auto symbol = XStringToKeysym (key.c_str());
        const auto code = symbol == NoSymbol ? 0 : XKeysymToKeycode (c.display, symbol);
        if (code == 0)
            return false;
        codes.push_back (code);
    }

    // Focus goes to the window first; keys are pressed in order and released in reverse, so a list
    // such as Control_L then s acts as one chord.
    XSetInputFocus (c.display, window, RevertToParent, CurrentTime);
    for (const auto code : codes)
        XTestFakeKeyEvent (c.display, code, True, CurrentTime);
    for (auto code = codes.rbegin(); code != codes.rend(); ++code)
        XTestFakeKeyEvent (c.display, *code, False, CurrentTime);
    XSync (c.display, False);
    return true;
}
} // namespace xscreen
