// JUCE's X11 declarations are needed here (and only here) to reach the display JUCE opened.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include <GL/glx.h>

#include "frame/views/OpenGLSupport.h"

#include <malloc.h>

namespace vesk
{
namespace
{
// glibc gives each thread a heap arena of its own, and what a thread frees stays resident in
// its arena for the next thread that takes the arena over. The render thread leaves tens of MiB
// freed there (the driver's textures and buffers). While JUCE stays up the next render thread
// takes the same arena again. A restart of JUCE, though, closes its display, and the GL driver
// ends the threads it keeps for the display and makes new ones for the next: the threads then
// take the free arenas in another order, the next render thread fills an arena beside the one
// left resident, and each restart would keep about 10 MiB more. This object lives until JUCE
// shuts down and then hands the freed pages of every arena back.
class RendererMemory : public juce::DeletedAtShutdown
{
public:
    ~RendererMemory() override
    {
        clearSingletonInstance();
        malloc_trim (0);
    }

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (RendererMemory)
};

JUCE_IMPLEMENT_SINGLETON (RendererMemory)
} // namespace

bool canUseOpenGL()
{
    // JUCE's OpenGL context on X11 does not survive a display without GLX, so it is never
    // attached there.
    static const bool available = [] {
        auto* windowSystem = juce::XWindowSystem::getInstance();
        auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
        if (display == nullptr)
            return false;

        const juce::XWindowSystemUtilities::ScopedXLock lock;
        int errorBase = 0, eventBase = 0;
        return glXQueryExtension (display, &errorBase, &eventBase) != 0;
    }();

    return available;
}

void releaseRendererMemoryAtShutdown()
{
    RendererMemory::getInstance();
}
} // namespace vesk
