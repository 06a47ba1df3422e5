#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vesk::test
{
// What tests need of the X connection JUCE opened (none of these may run without a display).

// Events Xlib has read from JUCE's connection and not yet handed out.
int queuedXEvents();

// A round trip on JUCE's connection: whatever arrived before its reply is read along with it.
void roundTripOnJuceDisplay();

// Looks for an event of a kind that never comes to the window (as the software painter looks
// for its finished images), reading whatever else has arrived.
void lookForOtherEvents (unsigned long window);

// Sends the window the request a window manager's close button sends, from a client of its
// own; when this returns, the server has passed it on.
void sendCloseRequest (unsigned long window);

// Sizes the window from a client of its own, as a host sizes a plug-in's window inside its own;
// when this returns, the server has done it.
void resizeFromAnotherClient (unsigned long window, int width, int height);

// The window's size as the server has it now.
juce::Point<int> windowSizeOnServer (unsigned long window);
} // namespace vesk::test
