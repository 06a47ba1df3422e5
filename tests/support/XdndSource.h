#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

struct _XDisplay;

namespace vesk::test
{
// Drops a "text/uri-list" on a window as a file manager does, over an X connection of its own:
// it tells the window of the drag (XdndEnter, XdndPosition), serves the list when the window asks
// for it, and drops (XdndDrop). The bytes of the list are sent as they are given, so a test can
// hand the window what no path of JUCE's could hold.
class XdndSource
{
public:
    explicit XdndSource (const juce::MemoryBlock& uriList);
    ~XdndSource();

    bool isOpen() const { return display != nullptr; }

    // Drops the list on the window (a peer's native handle) at the point of the screen, calling
    // pump meanwhile (the window's messages are delivered there); answers whether the window
    // finished the drop within the time given.
    bool dropOn (void* nativeWindow, juce::Point<int> onScreen, const std::function<void()>& pump, int timeoutMs = 20000);

private:
    void sendToTarget (unsigned long type, long l1, long l2, long l3, long l4);

    // Xlib's types (a window is an unsigned long); its headers are included by the source only.
    juce::MemoryBlock list;
    _XDisplay* display = nullptr;
    unsigned long source = 0;
    unsigned long target = 0;
};
} // namespace vesk::test
