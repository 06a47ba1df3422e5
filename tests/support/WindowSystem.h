#pragma once

namespace vesk::test
{
// Prepares a bare X server (no window manager) for JUCE's windows: JUCE reads the window
// manager's protocol atoms only if they exist and then uses them unchecked, so they are made
// here, on a connection kept open for the whole run, before JUCE opens its own. Does nothing
// without a display.
void prepareWindowSystem();

// True when windows can be opened (a display is there).
bool hasDisplay();
} // namespace vesk::test
