#pragma once

namespace vesk
{
// Called on the message thread by every editor as it closes, once it has let go of what it drew
// with. That memory is freed by then (with OpenGL the driver's compiled shaders, textures and
// buffers, some 25 MiB an editor with the software driver of a display without graphics hardware;
// in software the window's image), but the C library keeps freed pages for reuse: they are handed
// back to the system a moment after the last of a run of closed editors, and when JUCE shuts
// down (the plug-in's last instance has gone).
void releaseEditorMemorySoon();

// True from an editor's close until the memory it freed has been handed back.
bool isEditorMemoryReleasePending();

// How many times freed memory has been handed back to the system so far.
int getEditorMemoryHandBacks();
} // namespace vesk
