#include "BareServerHost.h"

#include "HostWindow.h"
#include "HostedPlugin.h"

#include "tests/support/MessagePump.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <GL/glx.h>
#include <dlfcn.h>
#include <poll.h>
#include <pthread.h>
#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <set>
#include <thread>
#include <unistd.h>

using vesk::test::pumpUntil;

namespace bare_server_host
{
namespace
{
// The replies the OpenGL driver waits for (its own, through XCB) as the host's message thread has
// it choose the first editor's visual, which is where the driver loads itself and asks the server
// what it offers; the reply at which to hold, -1 for none.
std::atomic<bool> countingDriverReplies { false };
std::atomic<int> driverReplies { 0 }, holdAtDriverReply { -1 };
pthread_t messageThread {};
thread_local bool choosingAVisual = false;
} // namespace
} // namespace bare_server_host

// The program exports these names, so that the plug-in's calls (and its driver's) come here before
// they reach the libraries' own: the visual's choice is marked, and while the host counts, the
// reply it holds at is waited for only once the server has gone (the test kills it on the line
// written here; bounded), so that it is a reply that never comes.
extern "C" GLXFBConfig* glXChooseFBConfig (Display* display, int screen, const int* attributes, int* count)
{
    using namespace bare_server_host;
    using Choose = GLXFBConfig* (*) (Display*, int, const int*, int*);
    static void* const library = dlopen ("libGL.so.1", RTLD_LAZY | RTLD_NOLOAD);
    static const auto choose = reinterpret_cast<Choose> (library != nullptr ? dlsym (library, "glXChooseFBConfig") : nullptr);
    if (choose == nullptr)
        return nullptr;

    choosingAVisual = true;
    auto* configs = choose (display, screen, attributes, count);
    choosingAVisual = false;
    return configs;
}

extern "C" void* xcb_wait_for_reply (xcb_connection_t* connection, unsigned int request, xcb_generic_error_t** error)
{
    using namespace bare_server_host;
    using Wait = void* (*) (xcb_connection_t*, unsigned int, xcb_generic_error_t**);
    static const auto wait = reinterpret_cast<Wait> (dlsym (RTLD_NEXT, "xcb_wait_for_reply"));

    if (choosingAVisual && countingDriverReplies.load() && pthread_equal (pthread_self(), messageThread))
    {
        const int reply = driverReplies++;
        if (reply == holdAtDriverReply.load())
        {
            std::cout << "held at driver reply " << reply << std::endl;
            pollfd server { xcb_get_file_descriptor (connection), POLLIN, 0 };
            for (int second = 0; second < 60; ++second)
                if (::poll (&server, 1, 1000) > 0 && (server.revents & (POLLHUP | POLLERR)) != 0)
                    break;
        }
    }

    return wait (connection, request, error);
}

namespace bare_server_host
{
namespace
{
std::atomic<long> badAtoms { 0 }, badWindows { 0 }, otherErrors { 0 };
// The kinds of the other errors (error and request codes), as the host's log would name them.
std::mutex otherKindsLock;
std::set<std::pair<int, int>> otherKinds;

// As a host does (a stand-alone JUCE host's handler, a validator's): an X error is noted and the
// run goes on. Every connection of the process reports here, the plug-in's included.
int countError (Display*, XErrorEvent* error)
{
    if (error->error_code == BadAtom)
        ++badAtoms;
    else if (error->error_code == BadWindow || error->error_code == BadDrawable)
        ++badWindows;
    else
    {
        ++otherErrors;
        const std::lock_guard<std::mutex> lock (otherKindsLock);
        otherKinds.emplace (error->error_code, error->request_code);
    }
    return 0;
}

std::string describeOtherKinds()
{
    const std::lock_guard<std::mutex> lock (otherKindsLock);
    std::string text;
    for (const auto& [error, request] : otherKinds)
        text += " (error " + std::to_string (error) + " of request " + std::to_string (request) + ")";
    return text;
}

void say (const std::string& line)
{
    std::cout << line << std::endl;
}

// Takes the windows inside the host's window away from a client of its own, as a host that tears
// its window down (or the plug-in's, inside it) while the editor is still in it; with children
// false, the host's window itself goes.
void destroyFromAnotherClient (Window window, bool children)
{
    auto* other = XOpenDisplay (nullptr);
    if (other == nullptr)
        return;

    if (children)
    {
        Window root = 0, parent = 0, *inside = nullptr;
        unsigned int count = 0;
        if (XQueryTree (other, window, &root, &parent, &inside, &count) != 0)
        {
            for (unsigned int i = 0; i < count; ++i)
                XDestroyWindow (other, inside[i]);
            if (inside != nullptr)
                XFree (inside);
        }
    }
    else
    {
        XDestroyWindow (other, window);
    }

    XSync (other, False);
    XCloseDisplay (other);
}

// A host's own handler for a broken connection, as a host that saves its work before it ends:
// it says so, takes its time (longer than a moment), says it has saved and ends the process with a
// code of its own.
int saveThenEnd (Display*)
{
    say ("saving");
    std::this_thread::sleep_for (std::chrono::seconds (3));
    say ("saved");
    ::_exit (savedExitCode);
}

void renderBlock (juce::AudioPluginInstance& instance)
{
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    instance.processBlock (buffer, midi);
}

// One editor: opened, rendered beside, and closed; in two of three the host's windows are taken
// away under it first, so that the plug-in's own calls meet windows that are gone.
bool openAndClose (juce::AudioPluginInstance& instance, int cycle)
{
    auto window = std::make_unique<HostWindow>();
    auto editor = window->open (instance);
    if (editor == nullptr || ! editor->isShowing())
        return false;

    renderBlock (instance);
    const auto hostWindow = (Window) window->getWindowHandle();
    if (cycle % 3 == 1)
        destroyFromAnotherClient (hostWindow, true);
    else if (cycle % 3 == 2)
        destroyFromAnotherClient (hostWindow, false);

    if (cycle % 3 != 0)
        pumpUntil ([] { return false; }, 100);

    window->close (editor);
    window.reset();
    renderBlock (instance);
    return true;
}

// As a host of a real size has: the clean-up of its libraries and static objects, thousands of
// functions that exit() runs in turn, taking a moment in all.
void registerExitFunctions()
{
    for (int i = 0; i < 2000; ++i)
        std::atexit ([] { std::this_thread::sleep_for (std::chrono::microseconds (50)); });
}
} // namespace

int run (int argc, char** argv)
{
    XSetErrorHandler (countError);
    registerExitFunctions();

    if (argc < 2)
        return 64;
    const std::string format = argv[0], what = argv[1];

    // The host's own handler, for the modes that end with it.
    const bool ownHandler = what == "save-and-end" || (what == "first-editor" && argc >= 4 && std::string (argv[3]) == ownHandlerOption);
    if (ownHandler)
        XSetIOErrorHandler (saveThenEnd);

    const auto hosted = hostedFormatNamed (format);
    if (! hosted.has_value())
        return 64;

    const juce::ScopedJuceInitialiser_GUI juce;
    HostedPlugin plugin (*hosted);
    auto instance = plugin.found() ? plugin.createInstance() : nullptr;
    if (instance == nullptr)
    {
        say ("the plug-in did not load");
        return 2;
    }
    instance->prepareToPlay (48000.0, 512);

    int status = 0;
    if (what == "cycles" && argc >= 3)
    {
        const auto cycles = std::atoi (argv[2]);
        say ("ready");
        int cycle = 0;
        for (; cycle < cycles; ++cycle)
            if (! openAndClose (*instance, cycle))
                break;

        say ("cycles done: " + std::to_string (cycle));
        say ("X errors: BadAtom " + std::to_string (badAtoms) + ", BadWindow " + std::to_string (badWindows) + ", other "
             + std::to_string (otherErrors) + describeOtherKinds());
        status = cycle == cycles ? 0 : 3;
    }
    else if (what == "first-editor" && argc >= 3)
    {
        // The first editor opens while its driver's replies are counted; with a reply to hold at,
        // the server goes away there and the host should not get past it.
        messageThread = pthread_self();
        holdAtDriverReply = std::atoi (argv[2]);
        say ("ready");
        countingDriverReplies = true;
        HostWindow window;
        auto editor = window.open (*instance);
        countingDriverReplies = false;
        say ("driver replies: " + std::to_string (driverReplies.load()));
        if (editor == nullptr)
            return 3;
        window.close (editor);
        status = holdAtDriverReply.load() < 0 ? 0 : 4;
    }
    else if (what == "editor")
    {
        for (int cycle = 0;; ++cycle)
        {
            openAndClose (*instance, 0);
            if (cycle == 0)
                say ("ready");
        }
    }
    else if (what == "render" || what == "save-and-end")
    {
        // Blocks and the host's own window, while the plug-in's message thread serves its own
        // connection: the server going away breaks both connections at once.
        HostWindow window;
        window.setSize (320, 240);
        window.setVisible (true);
        for (int block = 0;; ++block)
        {
            renderBlock (*instance);
            pumpUntil ([] { return false; }, 10);
            if (block == 10)
                say ("ready");
        }
    }
    else
    {
        status = 64;
    }

    instance->releaseResources();
    instance.reset();
    return status;
}
} // namespace bare_server_host
