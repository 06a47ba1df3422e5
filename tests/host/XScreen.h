#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// What the hosting tests need of the X server directly: pictures of the screen (the plug-in's
// editor is a window of its own, outside the host's component tree) and the windows of another
// process.
namespace xscreen
{
// Whether the X server offers the extension (such as "GLX"); false without a display.
bool hasExtension (const std::string& name);

// The pixels of a screen area as 0xAARRGGBB, row by row; false without a display.
bool capture (int x, int y, int width, int height, std::vector<std::uint32_t>& pixels);

// The pixels of the part of a window that lies on the screen, as capture gives them; false
// without a display or when the window has gone or lies off the screen.
bool captureWindow (unsigned long window, std::vector<std::uint32_t>& pixels);

// The first mapped top-level window whose name is name; 0 when there is none.
unsigned long findWindowNamed (const std::string& name);

// The names of the mapped top-level windows that have one, lowest in the stack first; empty
// without a display.
std::vector<std::string> mappedWindowNames();

// Where a window lies on the screen.
struct Area
{
    int x = 0, y = 0, width = 0, height = 0;
};

// The screen areas of the mapped top-level windows whose name is name, lowest in the stack
// first (a pop-up menu's sub-menu comes after the menu); empty without a display.
std::vector<Area> windowsNamed (const std::string& name);

// A window of one colour over the whole screen, below every other, for as long as this lives: what
// a window shows before it has drawn itself (JUCE's windows have no background of their own, so
// they show what lay beneath) is that colour, not what an earlier test left there. Nothing without
// a display.
class Backdrop
{
public:
    static constexpr std::uint32_t colour = 0xffff00ffu;

    Backdrop();
    ~Backdrop();
    Backdrop (const Backdrop&) = delete;
    Backdrop& operator= (const Backdrop&) = delete;

private:
    void* display = nullptr;
    unsigned long window = 0;
};

// Asks the window to close, as a window manager's close button does.
bool requestClose (unsigned long window);

// As requestClose, sent at the end of holdMs for which the server serves this client alone:
// a program that makes a round trip meanwhile waits for its reply until then, and reads the
// request from its connection while it waits.
bool requestCloseWhileServerHeld (unsigned long window, int holdMs);

// Real pointer input, as from a mouse: presses the left button at (fromX, fromY), moves to
// (toX, toY) in the given number of steps and releases it there, screen coordinates.
// afterEachEvent runs after every event (to let the programs under test take it). False
// without a display or the XTest extension.
bool dragPointer (int fromX, int fromY, int toX, int toY, int steps, const std::function<void()>& afterEachEvent);

// Moves the pointer to (x, y) with no button held; clicks the left button there.
// afterEachEvent and the result as for dragPointer.
bool movePointer (int x, int y, const std::function<void()>& afterEachEvent);
bool clickPointer (int x, int y, const std::function<void()>& afterEachEvent);

// Real pointer input whose steps a test takes one at a time, through XTest on a connection of its
// own (so that a thread of the test's may send it while the test's message thread serves the
// programs under test). Each step has reached the server when it returns.
class PointerInput
{
public:
    PointerInput();
    ~PointerInput();
    PointerInput (const PointerInput&) = delete;
    PointerInput& operator= (const PointerInput&) = delete;

    // False without a display or the XTest extension; the steps then do nothing.
    bool isUsable() const { return usable; }

    void moveTo (int x, int y);
    // Presses (down) or releases a button: 1 the left, 4 and 5 the wheel up and down.
    void button (unsigned int number, bool down);
    // While held, the server serves this client alone: a program that makes a round trip waits
    // for its reply until the server is let go, and reads what reaches it meanwhile (input this
    // client sends among it) as it waits.
    void holdServer (bool hold);

private:
    void* display = nullptr;
    bool usable = false;
};

// Real key presses, as from a keyboard: gives the window the input focus (as a window manager
// does when a person clicks it) and presses the keys named (X key names: "Control_L", "q") in
// their order, then lets them go in the reverse order. False without a display, the XTest
// extension or a key of each name.
bool pressKeys (unsigned long window, const std::vector<std::string>& keys);

// Turns the mouse wheel at (x, y), screen coordinates: notches up when positive, down when
// negative. afterEachEvent and the result as for dragPointer.
bool scrollPointer (int x, int y, int notches, const std::function<void()>& afterEachEvent);
} // namespace xscreen
