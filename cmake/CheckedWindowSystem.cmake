# JUCE's GUI module is built from a copy whose X11 window system and Linux window peer carry
# corrections. Every correction to those files is made in quelix_use_checked_window_system, on
# their one reading each, so a further one goes beside the others there.
#
# Events waiting in Xlib's queue. JUCE takes events out of Xlib's queue only in the handler it
# registers on the X connection's descriptor, which the message loop runs when the descriptor is
# readable. But Xlib reads events from the connection in every call that reads from it: a round
# trip from a timer or from painting, a look for a finished shared-memory image, the XSync with
# which a closed window is taken away, and every call of the OpenGL render thread, which shares
# the connection. Events read there wait in Xlib's queue with the descriptor no longer readable,
# so nothing handled them until more traffic arrived: a request to close the window or a click
# could wait for good, and each closed window left events in the queue. The copy has a thread of
# its own wait until Xlib holds an event (XPeekEvent, which takes none out and which any thread's
# reading wakes) and then make a descriptor of its own readable; the message loop (or a host's)
# watches that descriptor in place of the connection's, and its handler takes out every queued
# event. The thread waits for the next event once the handler has found the queue empty.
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

    quelix_replace_checked(text "${what}" "bool XWindowSystem::initialiseXDisplay()"
        "${QUELIX_X_EVENT_QUEUE_WATCHER}\nbool XWindowSystem::initialiseXDisplay()")
    quelix_replace_checked(text "${what}"
        "LinuxEventLoop::registerFdCallback (X11Symbols::getInstance()->xConnectionNumber (display),"
        "// Checked: the descriptor watched is the queue watcher's (or the connection's without one).
    LinuxEventLoop::registerFdCallback (startWatchingXEventQueue (display, juce_messageWindowHandle),")
    quelix_replace_checked(text "${what}"
        "if (! X11Symbols::getInstance()->xPending (display))"
        "if (! xEventsPendingElseQueueEmptied (display))")
    # The watcher ends before the display lock is taken: it may need that lock to finish a wait.
    quelix_replace_checked(text "${what}" "jassert (display != nullptr);"
        "jassert (display != nullptr);

        // Checked: the queue watcher ends while the display and the message window are there.
        stopWatchingXEventQueue();")
    quelix_replace_checked(text "${what}"
        "LinuxEventLoop::unregisterFdCallback (X11Symbols::getInstance()->xConnectionNumber (display));"
        "// Checked: the descriptor that was watched, the queue watcher's or the connection's.
        LinuxEventLoop::unregisterFdCallback (getWatchedXDescriptor (display));
        xEventQueueWatcher.reset();")
    # The watcher's descriptor is an eventfd, declared outside JUCE's namespace.
    quelix_write_if_changed("${checked_dir}/juce_linux_XWindowSystem.cpp" "#include <sys/eventfd.h>\n${text}")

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

# The queue watcher and the functions the corrections above call, placed before
# XWindowSystem::initialiseXDisplay.
set(QUELIX_X_EVENT_QUEUE_WATCHER [=[
//==============================================================================
/*  Checked: waits on a thread of its own until Xlib's queue holds an event, however it got
    there, and then makes its wake descriptor readable, so that the message loop runs the
    handler that takes the events out. After each wake it waits until the handler has found the
    queue empty, and then for the next event.
*/
class XEventQueueWatcher
{
public:
    XEventQueueWatcher (::Display* displayToWatch, ::Window windowForItsEnd)
        : display (displayToWatch),
          messageWindow (windowForItsEnd),
          wakeDescriptor (eventfd (0, EFD_CLOEXEC | EFD_NONBLOCK))
    {
        if (wakeDescriptor >= 0)
            thread = std::thread ([this] { run(); });
    }

    ~XEventQueueWatcher()
    {
        stop();

        if (wakeDescriptor >= 0)
            ::close (wakeDescriptor);
    }

    bool isWatching() const noexcept         { return thread.joinable(); }
    int getWakeDescriptor() const noexcept   { return wakeDescriptor; }

    // The handler found the queue empty: the wake is taken, and the watcher waits for the next
    // event. (An event that came meanwhile wakes the handler again at once.)
    void queueEmptied()
    {
        uint64_t wakes = 0;
        [[maybe_unused]] const auto numBytes = ::read (wakeDescriptor, &wakes, sizeof (wakes));

        {
            const std::lock_guard<std::mutex> lock (mutex);
            ++timesEmptied;
        }

        emptiedOrStopping.notify_one();
    }

    // Ends the thread. Called on the message thread, without the display lock (the thread may
    // need it to finish its wait), while the message window is there to send it an event.
    void stop()
    {
        if (! thread.joinable())
            return;

        {
            const std::lock_guard<std::mutex> lock (mutex);
            stopping = true;
        }

        emptiedOrStopping.notify_one();

        {
            XWindowSystemUtilities::ScopedXLock xLock;

            // An event for the thread to find, should it be waiting for one. The message window
            // takes no notice of it.
            XEvent event {};
            event.xclient.type = ClientMessage;
            event.xclient.window = messageWindow;
            event.xclient.format = 32;
            X11Symbols::getInstance()->xSendEvent (display, messageWindow, False, NoEventMask, &event);
            X11Symbols::getInstance()->xFlush (display);
        }

        thread.join();
    }

private:
    void run()
    {
        Thread::setCurrentThreadName ("X event queue");

        for (;;)
        {
            // Returns once Xlib has an event queued, taking none out: read by this thread from the
            // connection, or by any other thread's call.
            XEvent event;
            X11Symbols::getInstance()->xPeekEvent (display, &event);

            std::unique_lock<std::mutex> lock (mutex);

            if (stopping)
                return;

            const auto emptiedBefore = timesEmptied;
            const uint64_t wake = 1;
            [[maybe_unused]] const auto numBytes = ::write (wakeDescriptor, &wake, sizeof (wake));

            emptiedOrStopping.wait (lock, [&] { return stopping || timesEmptied != emptiedBefore; });

            if (stopping)
                return;
        }
    }

    ::Display* const display;
    const ::Window messageWindow;
    const int wakeDescriptor;

    std::mutex mutex;
    std::condition_variable emptiedOrStopping;
    uint64_t timesEmptied = 0;
    bool stopping = false;

    std::thread thread;
};

static std::unique_ptr<XEventQueueWatcher> xEventQueueWatcher;

static int getWatchedXDescriptor (::Display* display)
{
    return xEventQueueWatcher != nullptr ? xEventQueueWatcher->getWakeDescriptor()
                                         : X11Symbols::getInstance()->xConnectionNumber (display);
}

// Starts the watcher; answers the descriptor the message loop is to watch: the watcher's, or the
// connection's when the watcher could not be made.
static int startWatchingXEventQueue (::Display* display, ::Window messageWindow)
{
    xEventQueueWatcher = std::make_unique<XEventQueueWatcher> (display, messageWindow);

    if (! xEventQueueWatcher->isWatching())
        xEventQueueWatcher.reset();

    return getWatchedXDescriptor (display);
}

static void stopWatchingXEventQueue()
{
    if (xEventQueueWatcher != nullptr)
        xEventQueueWatcher->stop();
}

// Whether Xlib has events for the handler (reading what the connection holds); when it has none,
// the watcher is told that the queue is empty.
static bool xEventsPendingElseQueueEmptied (::Display* display)
{
    if (X11Symbols::getInstance()->xPending (display))
        return true;

    if (xEventQueueWatcher != nullptr)
        xEventQueueWatcher->queueEmptied();

    return false;
}

]=])
