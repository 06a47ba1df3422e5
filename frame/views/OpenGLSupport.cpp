// JUCE's X11 declarations are needed here (and only here) to reach the display JUCE opened.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include <GL/glx.h>

#include "frame/views/OpenGLSupport.h"

namespace vesk
{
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
} // namespace vesk
