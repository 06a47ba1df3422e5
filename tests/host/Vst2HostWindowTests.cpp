// The VST2 editor in a host's window of its own, which the host keeps from session to session: a
// person enlarged it once; nothing the editor does makes it grow after.
#include "tests/support/WantSkips.h"
#include "tests/support/WindowSystem.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>
#include <pluginterfaces/vst2.x/aeffectx.h>

#include <X11/Xlib.h>
#include <chrono>
#include <cstring>
#include <dlfcn.h>
#include <memory>
#include <thread>
#include <vector>

namespace
{
using Size = juce::Point<int>;

// A VST 2.4 host of the test's own that embeds the editor as a host on Linux does, through its own
// X connection: its window has a bar of its own controls above an area in which the editor's
// window is opened. It sizes its window around the editor's rectangle (effEditGetRect) as the editor
// opens, fits the editor's window to the area when the window has another size (a person enlarged
// it, or it came back at the size a session saved), and, when the plug-in asks for a size
// (audioMasterSizeWindow), sizes its window around that. There it counts a border of its own twice,
// as a host has been seen to: its window ends up 6 px taller than the plug-in asked. A plug-in that
// asks for the size it was given makes the window grow by that much each time.
class EmbeddingHost
{
public:
    static constexpr int barHeight = 30;
    static constexpr int countedTwice = 6;

    struct Instance
    {
        AEffect* effect = nullptr;
        Window window = 0, area = 0;
        // The window's size the session saved; the size the host last gave the editor's window.
        Size saved, given;
        int sizeRequests = 0;
    };

    EmbeddingHost()
    {
        display = XOpenDisplay (nullptr);
        library = dlopen (QUELIX_VST2_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    }

    ~EmbeddingHost()
    {
        for (auto& instance : instances)
        {
            close (*instance);
            instance->effect->dispatcher (instance->effect, effClose, 0, 0, nullptr, 0.0f);
        }
        if (display != nullptr)
            XCloseDisplay (display);
        // The library stays loaded, as JUCE's own host in this program leaves it.
    }

    bool isUsable() const { return display != nullptr && library != nullptr; }

    Instance* createInstance()
    {
        using Main = AEffect* (*) (audioMasterCallback);
        auto main = reinterpret_cast<Main> (dlsym (library, "VSTPluginMain"));
        auto* effect = main != nullptr ? main (&callback) : nullptr;
        if (effect == nullptr)
            return nullptr;

        instances.push_back (std::make_unique<Instance>());
        auto& instance = *instances.back();
        instance.effect = effect;
        effect->user = this;
        effect->dispatcher (effect, effOpen, 0, 0, nullptr, 0.0f);
        return &instance;
    }

    // Opens the editor in a new window: at the size the session saved when there is one (and the
    // editor is fitted to it), otherwise around the editor's rectangle.
    void open (Instance& instance)
    {
        const auto root = DefaultRootWindow (display);
        instance.window = XCreateSimpleWindow (display, root, 0, 0, 1, 1, 0, 0, 0x404040);
        instance.area = XCreateSimpleWindow (display, instance.window, 0, barHeight, 1, 1, 0, 0, 0);
        XMapWindow (display, instance.area);
        XMapWindow (display, instance.window);
        XSync (display, False);

        instance.effect->dispatcher (instance.effect, effEditOpen, 0, 0, (void*) instance.area, 0.0f);
        const auto editor = editorRectangle (instance);
        if (instance.saved.x > 0)
        {
            setWindowSize (instance, instance.saved);
            fitEditor (instance);
        }
        else
        {
            setWindowSize (instance, editor + Size (0, barHeight));
            instance.given = editor;
        }
    }

    // A person drags the window's corner: the host fits the editor to its larger area.
    void enlarge (Instance& instance, Size by)
    {
        setWindowSize (instance, windowSize (instance) + by);
        fitEditor (instance);
    }

    // The session is saved with the window's size, and the editor closed with its window.
    void close (Instance& instance)
    {
        if (instance.window == 0)
            return;
        instance.saved = windowSize (instance);
        instance.effect->dispatcher (instance.effect, effEditClose, 0, 0, nullptr, 0.0f);
        XDestroyWindow (display, instance.window);
        XSync (display, False);
        instance.window = instance.area = 0;
    }

    Size windowSize (const Instance& instance) const { return geometry (instance.window); }
    Size areaSize (const Instance& instance) const { return geometry (instance.area); }

    Size editorRectangle (Instance& instance)
    {
        ERect* rectangle = nullptr;
        instance.effect->dispatcher (instance.effect, effEditGetRect, 0, 0, &rectangle, 0.0f);
        return rectangle == nullptr ? Size() : Size (rectangle->right - rectangle->left, rectangle->bottom - rectangle->top);
    }

    // Runs the editors (the plug-in's events are served in its idle calls, as a host's GUI thread
    // makes them) until each has the size the host last gave it, and then some more; false when
    // one has not within the limit.
    bool runUntilEachEditorHasItsSize()
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds (60);
        int roundsSince = -1;
        while (std::chrono::steady_clock::now() < limit)
        {
            idle();
            bool filled = true;
            for (auto& instance : instances)
                if (instance->window != 0 && editorRectangle (*instance) != instance->given)
                    filled = false;

            roundsSince = filled ? roundsSince + 1 : -1;
            if (roundsSince == 20)
                return true;
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
        return false;
    }

    std::vector<std::unique_ptr<Instance>> instances;

private:
    void idle()
    {
        for (auto& instance : instances)
            if (instance->window != 0)
                instance->effect->dispatcher (instance->effect, effEditIdle, 0, 0, nullptr, 0.0f);

        while (XPending (display) > 0)
        {
            XEvent event;
            XNextEvent (display, &event);
        }
    }

    void setWindowSize (Instance& instance, Size size)
    {
        XResizeWindow (display, instance.window, (unsigned int) size.x, (unsigned int) size.y);
        XResizeWindow (display, instance.area, (unsigned int) size.x, (unsigned int) juce::jmax (1, size.y - barHeight));
        XSync (display, False);
    }

    // The editor's window, inside the area, takes the area's whole size.
    void fitEditor (Instance& instance)
    {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (display, instance.area, &root, &parent, &children, &count) == 0)
            return;
        const auto area = areaSize (instance);
        instance.given = area;
        for (unsigned int i = 0; i < count; ++i)
            XResizeWindow (display, children[i], (unsigned int) area.x, (unsigned int) area.y);
        if (children != nullptr)
            XFree (children);
        XSync (display, False);
    }

    Size geometry (Window window) const
    {
        Window root = 0;
        int x = 0, y = 0;
        unsigned int width = 0, height = 0, border = 0, depth = 0;
        if (window == 0 || XGetGeometry (display, window, &root, &x, &y, &width, &height, &border, &depth) == 0)
            return {};
        return { (int) width, (int) height };
    }

    static t_fstPtrInt callback (AEffect* effect, int opcode, int index, t_fstPtrInt value, void* ptr, float)
    {
        switch (opcode)
        {
            case audioMasterVersion:
                return 2400;
            case audioMasterCanDo:
                return ptr != nullptr && std::strcmp (static_cast<const char*> (ptr), "sizeWindow") == 0 ? 1 : 0;
            case audioMasterSizeWindow:
                if (effect != nullptr && effect->user != nullptr)
                    static_cast<EmbeddingHost*> (effect->user)->sizeWindow (effect, index, (int) value);
                return 1;
            default:
                return 0;
        }
    }

    void sizeWindow (AEffect* effect, int width, int height)
    {
        for (auto& instance : instances)
            if (instance->effect == effect && instance->window != 0)
            {
                ++instance->sizeRequests;
                setWindowSize (*instance, { width, height + barHeight + countedTwice });
            }
    }

    Display* display = nullptr;
    void* library = nullptr;
};

// A session of many instances: each editor opens in the host's window, which a person enlarges
// once; then the session is opened again and again, each window coming back at its saved size with
// its editor laid out at the whole area, and nobody resizes anything. No window changes its size,
// and the plug-in asks the host for none.
TEST (Vst2HostWindow, KeepsTheSizeAPersonGaveItFromSessionToSession)
{
    if (! vesk::test::hasDisplay())
        QUELIX_SKIP_WITHOUT_DISPLAY() << "the editor needs a display";

    EmbeddingHost host;
    ASSERT_TRUE (host.isUsable()) << dlerror();

    constexpr int instances = 16;
    for (int i = 0; i < instances; ++i)
        ASSERT_NE (host.createInstance(), nullptr);

    for (auto& instance : host.instances)
        host.open (*instance);
    ASSERT_TRUE (host.runUntilEachEditorHasItsSize());

    std::vector<Size> enlarged;
    for (auto& instance : host.instances)
    {
        enlarged.push_back (host.windowSize (*instance) + Size (100, 80));
        host.enlarge (*instance, { 100, 80 });
    }
    ASSERT_TRUE (host.runUntilEachEditorHasItsSize());

    constexpr int sessions = 4;
    for (int session = 0; session < sessions; ++session)
    {
        for (size_t i = 0; i < host.instances.size(); ++i)
        {
            auto& instance = *host.instances[i];
            SCOPED_TRACE ("session " + std::to_string (session) + ", instance " + std::to_string (i));
            EXPECT_EQ (host.windowSize (instance), enlarged[i]);
            EXPECT_EQ (host.editorRectangle (instance), enlarged[i] - Size (0, EmbeddingHost::barHeight));
            EXPECT_EQ (instance.sizeRequests, 0);
        }

        if (session + 1 == sessions)
            break;

        for (auto& instance : host.instances)
            host.close (*instance);
        for (auto& instance : host.instances)
            host.open (*instance);
        ASSERT_TRUE (host.runUntilEachEditorHasItsSize());
    }
}
} // namespace
