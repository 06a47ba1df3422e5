#pragma once

namespace vesk
{
// Whether the display the editor opens on can give it an OpenGL context (the display speaks
// GLX). Asked once per process; false without a display.
bool canUseOpenGL();

// Called on the message thread by every editor that renders through OpenGL: when JUCE shuts
// down (the plug-in's last instance has gone), the heap memory that rendering freed is handed
// back to the system.
void releaseRendererMemoryAtShutdown();
} // namespace vesk
