# JUCE's GUI module is built from a copy whose X11 window system and Linux window peer carry
# corrections. Every correction to those files is made in quelix_use_checked_window_system, on
# their one reading each, so a further one goes beside the others there.
#
# Events waiting in Xlib's queue. JUCE takes events out of Xlib's queue only in the handler it
# registers on the X connection's descriptor, which the message loop (or a host's) runs when the
# descriptor is readable. But every call that waits for a reply reads whatever arrived before the
# reply, on whichever thread made it: a round trip from a timer or from painting, the look for
# finished shared-memory images, the XSync with which a closed window is taken away, and every call
# of the OpenGL driver on the render thread, which shares the connection. Events read there wait in
# Xlib's queue with the descriptor no longer readable, so nothing handled them until more traffic
# arrived: a request to close the window or a click could wait for good. The copy looks at Xlib's
# queue, without reading, once such a call has returned, and when events wait there it makes a
# descriptor of its own readable, which the message loop watches beside the connection's; both run
# the same handler. No thread of ours waits for events: a thread waiting in Xlib for events takes
# every reply and error that arrives meanwhile, among them the error another thread's round trip
# is waiting for, and that round trip then ends the process as if the connection had broken. The
# details are in the comments of QUELIX_X_CONNECTION below.
#
# A connection that breaks (the X server went away). Xlib's handler ends the process with exit(),
# whose clean-up of every library runs while the other threads go on: the OpenGL render thread
# crashed in a driver taken apart under it. A plug-in's connection also breaks together with its
# host's, and two threads, each finding its own, ran exit() side by side, which the C library does
# not survive. The copy ends the process with _exit(1) and Xlib's message, once; a handler the host
# set is still called. The details are in the comments of QUELIX_X_CONNECTION below.
#
# The size a host gives a window inside its own. A window's first paint set the window's size
# again from its component, to undo a position the window system may make up for a new
# top-level window. Inside a host's window (a plug-in's editor) the host sets the size, from a
# connection of its own: a host that sized the editor as soon as it had opened it, before that
# first paint, saw its size replaced by the one the editor had before, and the editor never
# learnt of the host's. The copy makes that first setting for top-level windows only.
function(quelix_use_checked_window_system)
    if(NOT TARGET juce_gui_basics)
        return()
    endif()

    quelix_find_interface_source(juce_gui_basics "/juce_gui_basics\\.cpp$" original)
    get_filename_component(module_dir "${original}" DIRECTORY)
    set(checked_dir "${CMAKE_BINARY_DIR}/checked-gui-basics")
    set(what "JUCE's X11 window system")

    quelix_read_checked("${module_dir}/native/x11/juce_linux_XWindowSystem.cpp"
        7df227ec74c7c5fabb6cf4047c662d4ef9f873081001ae0a8960baad40024d3d text)

    quelix_replace_checked(text "${what}" "X11Symbols::getInstance()->xUnlockDisplay (d);"
        "{
                // Checked: what the calls under the lock left in Xlib's queue wakes the loop.
                XEventWake::wakeIfEventsQueued (d);
                X11Symbols::getInstance()->xUnlockDisplay (d);
            }")
    quelix_replace_checked(text "${what}"
        "LinuxEventLoop::registerFdCallback (X11Symbols::getInstance()->xConnectionNumber (display),"
        "// Checked: the handler runs for the connection's descriptor and for the wake's.
    XEventWake::registerHandler (display,")
    quelix_replace_checked(text "${what}"
        "LinuxEventLoop::unregisterFdCallback (X11Symbols::getInstance()->xConnectionNumber (display));"
        "// Checked: both descriptors, and the wake's hooks are taken off the display.
        XEventWake::unregisterHandler (display);")
    # Last, as the wake's own code holds some of the texts replaced above.
    quelix_replace_checked(text "${what}" "XWindowSystemUtilities::ScopedXLock::ScopedXLock()"
        "${QUELIX_X_CONNECTION}\nXWindowSystemUtilities::ScopedXLock::ScopedXLock()")
    # The wake's descriptor is an eventfd, Xlib's after function and its own handler for a broken
    # connection are looked up in the library JUCE loaded, and that handler's message is written
    # with fprintf: all declared outside JUCE's namespace.
    quelix_write_if_changed("${checked_dir}/juce_linux_XWindowSystem.cpp"
        "#include <cstdio>\n#include <dlfcn.h>\n#include <sys/eventfd.h>\n#include <unistd.h>\n${text}")

    quelix_read_checked("${module_dir}/native/juce_linux_Windowing.cpp"
        20c9f9c5ca1276c63fff0ee6013ae73bb77ce47b82f3282e8bd2c358d0c3fd5c text)
    quelix_replace_checked(text "JUCE's Linux window peer" "if (wasImageNull)"
        "// Checked: a window inside another (a host's) takes its size from that window's
                    // owner; its first paint leaves that size as it is.
                    if (wasImageNull && peer.parentWindow == 0)")
    quelix_write_if_changed("${checked_dir}/juce_linux_Windowing.cpp" "${text}")

    quelix_read_checked("${original}" c75a116dd99316638ab3e24b352aea1bb5b1f0d409acc5f657b21338a1dcadd6 text)
    quelix_replace_checked(text "JUCE's GUI module" "#include \"native/juce_linux_Windowing.cpp\""
        "#include \"${checked_dir}/juce_linux_Windowing.cpp\"")
    quelix_replace_checked(text "JUCE's GUI module" "#include \"native/x11/juce_linux_XWindowSystem.cpp\""
        "#include \"${checked_dir}/juce_linux_XWindowSystem.cpp\"")
    quelix_write_if_changed("${checked_dir}/juce_gui_basics.cpp" "${text}")

    # The copy's own includes ("native/...", "components/...") are found beside the original.
    quelix_swap_interface_source(juce_gui_basics "${original}" "${checked_dir}/juce_gui_basics.cpp" "${module_dir}")
endfunction()

# The ending of a broken connection and the wake for events that wait in Xlib's queue, placed
# before ScopedXLock's definitions, which call the wake.
set(QUELIX_X_CONNECTION [=[
//==============================================================================
/*  Checked: a broken connection ends the process at once, with the code and the message of
    Xlib's own handler, and on one thread only.

    Xlib's handler ends the process with exit(), which runs the clean-up of every library while
    the process's other threads go on: the OpenGL render thread went on drawing in a driver that
    its clean-up had just taken apart, and crashed the process. And a plug-in's connection breaks
    together with its host's: the plug-in's message thread and the host's, each finding its own,
    ran exit() side by side, which the C library does not survive. So where the handler is still
    Xlib's own, this one writes its message and ends the process with _exit(1). A handler the host
    set is called as it was; on the plug-in's own connection, one that returns is followed by the
    exit(1) Xlib would make, made here with _exit. A second thread that finds its connection
    broken meanwhile must neither run a handler beside the first nor wait for good (Xlib holds
    that connection's lock for it, which a host's exit may need): it gives the first a moment to
    end the process, then ends it with the same code.
*/
namespace XBrokenConnection
{
    static XIOErrorHandler previousHandler = nullptr;
    static std::atomic<::Display*> ownDisplay { nullptr };
    static std::atomic<bool> ending { false };

    static bool isXlibsOwn (XIOErrorHandler handler)
    {
        static void* const library = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL | RTLD_NOLOAD);
        static void* const xlibsOwn = library != nullptr ? dlsym (library, "_XDefaultIOError") : nullptr;
        return handler == nullptr || reinterpret_cast<void*> (handler) == xlibsOwn;
    }

    static int endOnce (::Display* display)
    {
        if (ending.exchange (true))
        {
            ::sleep (2);
            ::_exit (1);
        }

        if (isXlibsOwn (previousHandler))
        {
            std::fprintf (stderr, "X connection to %s broken (explicit kill or server shutdown).\n",
                          display != nullptr ? DisplayString (display) : "the X server");
            ::_exit (1);
        }

        const auto result = previousHandler (display);

        if (display == ownDisplay.load())
            ::_exit (1);

        return result;
    }

    static void install (::Display* display)
    {
        ownDisplay = display;
        const auto previous = X11Symbols::getInstance()->xSetIOErrorHandler (&endOnce);

        if (previous != &endOnce)
            previousHandler = previous;
    }

    // Puts the previous handler back, unless another was set after this one.
    static void remove()
    {
        const auto current = X11Symbols::getInstance()->xSetIOErrorHandler (previousHandler);

        if (current != &endOnce)
            X11Symbols::getInstance()->xSetIOErrorHandler (current);

        previousHandler = nullptr;
        ownDisplay = nullptr;
    }
} // namespace XBrokenConnection

/*  Checked: events that wait in Xlib's queue wake the message loop, and only the message thread
    takes events from the connection.

    A look at the queue (XEventsQueued with QueuedAlready, which reads nothing) is made after
    every call that may have read events into it, on the thread that made the call:
    - in Xlib's after function, which libX11 calls at the end of most calls that make a request,
      once it has unlocked the display: JUCE's round trips, and the OpenGL driver's own calls on
      the render thread (its XGetGeometry as it draws). The after function that was there before
      (a synchronous display's) is called first.
    - at the end of every section JUCE holds the display lock for, before the lock is let go:
      the calls inside one that end without the after function, among them the XSync the OpenGL
      driver makes within glXSwapBuffers.
    - after JUCE's own calls that read and end without the after function (XSync, XFlush,
      XCheckTypedWindowEvent, XCheckWindowEvent), held lock or not.
    When events wait, an eventfd is made readable; the message loop watches it beside the
    connection's descriptor and runs the same handler for both, which takes the wake first and
    then every queued event, so an event queued after that wakes it again.

    No thread waits for events, and nothing here has to be stopped or joined at exit.
*/
namespace XEventWake
{
    using AfterFunction = int (*) (::Display*);

    // Set while JUCE's display is open. All of it is trivially destroyed.
    static std::atomic<::Display*> wakingDisplay { nullptr };
    static std::atomic<int> wakeDescriptor { -1 };
    static std::atomic<bool> wakePending { false };
    static AfterFunction previousAfterFunction = nullptr;

    static X11Symbols::XSync realSync = nullptr;
    static X11Symbols::XFlush realFlush = nullptr;
    static X11Symbols::XCheckTypedWindowEvent realCheckTypedWindowEvent = nullptr;
    static X11Symbols::XCheckWindowEvent realCheckWindowEvent = nullptr;

    // Any thread, with the display lock or without it.
    static void wakeIfEventsQueued (::Display* display)
    {
        if (display == nullptr || display != wakingDisplay.load())
            return;

        const auto descriptor = wakeDescriptor.load();

        if (descriptor < 0 || X11Symbols::getInstance()->xEventsQueued (display, QueuedAlready) <= 0)
            return;

        if (! wakePending.exchange (true))
        {
            const uint64_t wake = 1;
            [[maybe_unused]] const auto written = ::write (descriptor, &wake, sizeof (wake));
        }
    }

    // The handler takes the wake before it looks for events: a wake made after this is not lost.
    static void takeWake()
    {
        const auto descriptor = wakeDescriptor.load();

        if (descriptor < 0)
            return;

        uint64_t wakes = 0;
        [[maybe_unused]] const auto numRead = ::read (descriptor, &wakes, sizeof (wakes));
        wakePending = false;
    }

    static int afterFunction (::Display* display)
    {
        if (previousAfterFunction != nullptr)
            previousAfterFunction (display);

        wakeIfEventsQueued (display);
        return 0;
    }

    static void syncThenWake (::Display* display, Bool discard)
    {
        realSync (display, discard);
        wakeIfEventsQueued (display);
    }

    static int flushThenWake (::Display* display)
    {
        const auto result = realFlush (display);
        wakeIfEventsQueued (display);
        return result;
    }

    static Bool checkTypedWindowEventThenWake (::Display* display, ::Window window, int type, XEvent* event)
    {
        const auto result = realCheckTypedWindowEvent (display, window, type, event);
        wakeIfEventsQueued (display);
        return result;
    }

    static Bool checkWindowEventThenWake (::Display* display, ::Window window, long mask, XEvent* event)
    {
        const auto result = realCheckWindowEvent (display, window, mask, event);
        wakeIfEventsQueued (display);
        return result;
    }

    // Xlib's XSetAfterFunction, from the library JUCE loaded (JUCE's symbol table lacks it).
    static AfterFunction setAfterFunction (::Display* display, AfterFunction function)
    {
        using SetAfterFunction = AfterFunction (*) (::Display*, AfterFunction);
        static void* const library = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL | RTLD_NOLOAD);
        static const auto set = library != nullptr ? reinterpret_cast<SetAfterFunction> (dlsym (library, "XSetAfterFunction"))
                                                   : nullptr;
        return set != nullptr ? set (display, function) : nullptr;
    }

    template <typename Function>
    static void swap (Function& installed, Function& real, Function wrapper)
    {
        if (installed != wrapper)
        {
            real = installed;
            installed = wrapper;
        }
    }

    template <typename Function>
    static void restore (Function& installed, Function real, Function wrapper)
    {
        if (installed == wrapper)
            installed = real;
    }

    // Returns the wake's descriptor, or -1 when none could be made (the connection's alone is
    // then watched, as JUCE does).
    static int start (::Display* display)
    {
        const auto descriptor = eventfd (0, EFD_CLOEXEC | EFD_NONBLOCK);

        if (descriptor < 0)
            return -1;

        auto& x11 = *X11Symbols::getInstance();
        swap (x11.xSync, realSync, &syncThenWake);
        swap (x11.xFlush, realFlush, &flushThenWake);
        swap (x11.xCheckTypedWindowEvent, realCheckTypedWindowEvent, &checkTypedWindowEventThenWake);
        swap (x11.xCheckWindowEvent, realCheckWindowEvent, &checkWindowEventThenWake);

        wakeDescriptor = descriptor;
        wakingDisplay = display;
        previousAfterFunction = setAfterFunction (display, &afterFunction);
        return descriptor;
    }

    static void stop (::Display* display)
    {
        const auto descriptor = wakeDescriptor.exchange (-1);

        if (descriptor < 0)
            return;

        setAfterFunction (display, previousAfterFunction);
        previousAfterFunction = nullptr;
        wakingDisplay = nullptr;

        auto& x11 = *X11Symbols::getInstance();
        restore (x11.xSync, realSync, &syncThenWake);
        restore (x11.xFlush, realFlush, &flushThenWake);
        restore (x11.xCheckTypedWindowEvent, realCheckTypedWindowEvent, &checkTypedWindowEventThenWake);
        restore (x11.xCheckWindowEvent, realCheckWindowEvent, &checkWindowEventThenWake);

        ::close (descriptor);
    }

    static void registerHandler (::Display* display, std::function<void (int)> handleEvents)
    {
        const auto handler = [handleEvents = std::move (handleEvents)] (int descriptor)
        {
            takeWake();
            handleEvents (descriptor);
        };

        XBrokenConnection::install (display);
        const auto wake = start (display);
        LinuxEventLoop::registerFdCallback (X11Symbols::getInstance()->xConnectionNumber (display), handler);

        if (wake >= 0)
            LinuxEventLoop::registerFdCallback (wake, handler);
    }

    static void unregisterHandler (::Display* display)
    {
        LinuxEventLoop::unregisterFdCallback (X11Symbols::getInstance()->xConnectionNumber (display));

        if (const auto wake = wakeDescriptor.load(); wake >= 0)
            LinuxEventLoop::unregisterFdCallback (wake);

        stop (display);
        XBrokenConnection::remove();
    }
} // namespace XEventWake

]=])
