#include "tests/support/WindowSystem.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>

namespace vesk::test
{
namespace
{
// Xlib's own error handler ends the process. JUCE replaces it only in a stand-alone application,
// and a host replaces it for its plug-ins; the test programs are neither. Test programs share one
// virtual display, where a window can go between a request and its reply (BadWindow), so errors
// are reported and the run goes on, as in a host.
int reportXError (void*, void*)
{
    std::fputs ("X error reported by the server; ignored, as a host would\n", stderr);
    return 0;
}
} // namespace

void prepareWindowSystem()
{
    if (std::getenv ("DISPLAY") == nullptr)
        return;

    // libX11 is loaded at run time, as JUCE itself does, so the tests need no X headers or link.
    auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (x11 == nullptr)
        return;

    using OpenDisplay = void* (*) (const char*);
    using InternAtom = unsigned long (*) (void*, const char*, int);
    using Flush = int (*) (void*);
    using ErrorHandler = int (*) (void*, void*);
    using SetErrorHandler = ErrorHandler (*) (ErrorHandler);

    if (auto setErrorHandler = reinterpret_cast<SetErrorHandler> (dlsym (x11, "XSetErrorHandler")))
        setErrorHandler (reportXError);

    auto openDisplay = reinterpret_cast<OpenDisplay> (dlsym (x11, "XOpenDisplay"));
    auto internAtom = reinterpret_cast<InternAtom> (dlsym (x11, "XInternAtom"));
    auto flush = reinterpret_cast<Flush> (dlsym (x11, "XFlush"));
    if (openDisplay == nullptr || internAtom == nullptr || flush == nullptr)
        return;

    // Kept open (and reachable) for the whole run: atoms live as long as some connection to the
    // server does.
    static void* display = nullptr;
    display = openDisplay (nullptr);
    if (display == nullptr)
        return;

    for (auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                        "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
                        "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_STATE_SKIP_TASKBAR",
                        "_NET_WM_STATE_ABOVE", "_NET_WM_ALLOWED_ACTIONS" })
        internAtom (display, name, 0);

    flush (display);
}

bool hasDisplay()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

} // namespace vesk::test
