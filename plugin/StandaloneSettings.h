#pragma once

#include <juce_core/juce_core.h>

namespace vesk
{
// What the stand-alone program may do with its settings file.
enum class SettingsFile
{
    usable,    // missing, or read by the plug-in's XML reader without a fault: JUCE may read it
    setAside,  // refused and moved aside: the program starts with fresh settings
    keepAway   // refused but could not be moved: the program must not read or write it
};

// The stand-alone program keeps its settings, the plug-in's saved state among them, in one file
// that JUCE reads (as XML, or in its binary form "PROP" or "CPRP") before any of the plug-in's
// code runs, and whose values it parses as XML again later. The file is read here first, every
// way JUCE would read it: its XML, each of its values that JUCE's XML reader would take up, and
// the saved state "filterState" as the plug-in restores it, all through the plug-in's one XML
// reader. A file refused on any count (a DTD or entity, runaway nesting, a device or FIFO in its
// place, a saved state the plug-in would not restore) is moved aside, with a line saying why, so
// that the program starts with fresh settings instead of crashing at every start, and never
// overwrites what it could not read. Each refused file keeps a name of its own: the settings
// file's name with ".refused" added, then ".refused.2", ".refused.3" and so on.
SettingsFile setAsideRefusedSettings (const juce::File& settingsFile);
} // namespace vesk
