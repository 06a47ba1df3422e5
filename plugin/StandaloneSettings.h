#pragma once

#include <juce_core/juce_core.h>

namespace vesk
{
// The stand-alone program keeps its settings, the plug-in's saved state among them, in one XML
// file that JUCE reads with its own parser before any of the plug-in's code runs. A settings file
// that the plug-in's XML reader refuses (a DTD or entity, runaway nesting, a device or FIFO in
// its place), or whose XML values it refuses, is moved aside to the same name with ".refused"
// added, with a line saying why, so that the program starts with fresh settings instead of
// crashing at every start; the user's file is kept for inspection. A settings file in JUCE's
// binary form is left alone. Answers whether the file was moved aside.
bool setAsideRefusedSettings (const juce::File& settingsFile);
} // namespace vesk
