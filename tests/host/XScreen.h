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

// A click at (x, y) whose end arrives while the server holds back the programs' replies: presses
// the left button there, waits pressedMs (for the program to take the press and draw), and
// releases it while the server serves this client alone, for heldMs; a program that waits for
// a reply meanwhile reads the release while it waits. Nothing is sent after that. False
// without a display or the XTest extension.
bool clickWithServerHeld (int x, int y, int pressedMs, int heldMs);

// Turns the mouse wheel at (x, y), screen coordinates: notches up when positive, down when
// negative. afterEachEvent and the result as for dragPointer.
bool scrollPointer (int x, int y, int notches, const std::function<void()>& afterEachEvent);
} // namespace xscreen
