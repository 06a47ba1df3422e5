#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

namespace vesk
{
// What the stand-alone program may do with its settings file.
enum class SettingsFile
{
    usable,    // missing, or read without a fault: its values are the program's settings
    setAside,  // refused and moved aside: the program starts with fresh settings
    keepAway   // refused but could not be moved: the program must not read or write it
};

// The stand-alone program keeps its settings, the plug-in's saved state among them, in one file
// that JUCE's settings class would read (as XML, or in its binary form "PROP" or "CPRP") before
// any of the plug-in's code runs, and whose values JUCE parses as XML again later. The file is
// read here once, into the values the program runs with: JUCE never opens it, so what the program
// uses is exactly what was checked, whatever stands at the path afterwards, and however the
// file's first bytes look to JUCE's reader (which looks for the root in the first 8,192 bytes
// alone). Every way JUCE would take up the values is checked through the plug-in's one XML
// reader: the file's XML, each value that JUCE's XML reader would parse, and the saved state
// "filterState" as the plug-in restores it. A file refused on any count (a DTD or entity,
// runaway nesting, a device or FIFO in its place, a saved state the plug-in would not restore,
// binary settings that are not whole) is moved aside with one line saying why, so that the
// program starts with fresh settings instead of crashing at every start, and never overwrites
// what it could not read.
//
// Each refused file keeps a name of its own: the settings file's name with ".refused" added,
// then ".refused.2", ".refused.3" and so on, each numbered above every refused file there,
// however many digits that one's number has. The move never replaces a file; a name taken
// meanwhile is passed over for the next. Only the newest (highest numbered)
// refusedSettingsFilesKept of them are kept: older ones are removed, each with a line naming it.
// A folder that stood in the settings' place is moved aside as they are, but is neither counted
// nor removed.
//
// values (when given) receives the file's values when it is usable: none when it is missing.
SettingsFile setAsideRefusedSettings (const juce::File& settingsFile, juce::StringPairArray* values = nullptr);

constexpr int refusedSettingsFilesKept = 10;

// The stand-alone program's settings while it runs: the values read from the file at start,
// saved back in JUCE's XML settings form three seconds after a change (as JUCE's settings class
// does) and by saveIfNeeded. A save writes a new file beside the old one and renames it over it,
// so the old file stays whole until the new one is; where the folder takes no new file (it is
// read-only) the file is rewritten in place, once the space for it is set aside. The new file
// takes on the old one's permissions (a file kept private stays private) and, where the program
// has the rights, its owner; it is on the disk before the rename, and the rename before the save
// counts as done, so a power loss right after a save finds the old file or the new one, never an
// empty one. What a save that never ended (the program killed half way) left beside the file is
// removed at the next start, with one line. A save that fails leaves the file as it was;
// saveIfNeeded (which the program runs at exit) then says so in one line, since the session's
// changes, the instrument's state among them, are lost. Used on the message thread.
class StandaloneSettings : public juce::PropertySet, private juce::Timer
{
public:
    // The program's settings at a settings path: the link there followed (followLinkToFile),
    // what unfinished saves left beside the file removed, the file read once
    // (setAsideRefusedSettings) and saved back where it was read, or never saved when it was
    // refused and could not be moved aside.
    static std::unique_ptr<StandaloneSettings> open (const juce::File& settingsPath);

    // Settings saved to file, or never saved when file is none.
    StandaloneSettings (const juce::File& file, const juce::StringPairArray& values);

    // Stops the timed save; it does not save: the owner runs saveIfNeeded first.
    ~StandaloneSettings() override;

    // Saves the settings if they changed since they were read or last saved; false, with one log
    // line, when that save fails.
    bool saveIfNeeded();

    const juce::File& getFile() const { return file; }

private:
    void propertyChanged() override;
    void timerCallback() override;
    juce::Result save();

    const juce::File file;
    bool needsWriting = false;
};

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

// Moves the settings file to its refused name with the given number (its decimal digits) or,
// when that is taken, the next free one after it; the name it took, or no file when it could not
// be moved.
juce::File moveAsideFrom (const juce::File& settingsFile, const juce::String& number, NoReplaceMove how = NoReplaceMove::rename);
} // namespace vesk
