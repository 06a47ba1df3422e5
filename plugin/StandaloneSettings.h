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
// place, a saved state the plug-in would not restore, binary settings that JUCE would not read
// whole) is moved aside, with a line saying why, so that the program starts with fresh settings
// instead of crashing at every start, and never overwrites what it could not read.
//
// Each refused file keeps a name of its own: the settings file's name with ".refused" added,
// then ".refused.2", ".refused.3" and so on, each newer than those before it. The move never
// replaces a file; a name taken meanwhile is passed over for the next. Only the newest
// refusedSettingsFilesKept of them are kept: older ones are removed, each with a line naming it.
SettingsFile setAsideRefusedSettings (const juce::File& settingsFile);

constexpr int refusedSettingsFilesKept = 10;

// The file a settings path stands for. A symbolic link (into a user's dotfiles, say) is followed
// to its target, through further links and also when the target does not exist yet, so that the
// settings are checked there and saved through the link instead of replacing it. A link to
// anything but a regular file, or a loop of links, leaves the path as it is.
juce::File followSettingsLink (const juce::File& settingsFile);

// How a file is moved without replacing what the new name holds: renamed so (renameat2 with
// RENAME_NOREPLACE), falling back on the second way where the file system cannot; or linked
// under the new name and then unlinked under the old one.
enum class NoReplaceMove
{
    rename,
    linkThenUnlink
};

// Moves a file to a new name, never replacing what that name holds: false (with errno EEXIST)
// when the name is taken, or when the move fails for another reason.
bool moveWithoutReplacing (const juce::File& from, const juce::File& to, NoReplaceMove how = NoReplaceMove::rename);

// Moves the settings file to its refused name with the given number or, when that is taken, the
// next free one after it; the name it took, or no file when it could not be moved.
juce::File moveAsideFrom (const juce::File& settingsFile, int number, NoReplaceMove how = NoReplaceMove::rename);
} // namespace vesk
