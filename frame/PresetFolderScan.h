#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

#include <vector>

namespace vesk
{
// How far one walk of a preset folder may go. A walk that reaches a limit keeps what it found
// and says so in one line to JUCE's logger, so that a huge or endlessly deep tree (or a link
// loop the identity check can't see) cannot hold up the thread that asks.
struct PresetScanLimits
{
    // Levels of sub-folders below the preset folder; deeper folders are not entered.
    int maxDepth = 16;
    // Folders looked into, the preset folder itself included.
    int maxFolders = 2000;
    // Directory entries looked at, over all folders.
    int maxEntries = 100000;
};

// What a path is now, as far as a cached reading of it cares: whether it exists and is a folder
// or a regular file (links followed), which one it is (device and inode), its size, when it was
// last modified and when its status last changed (its permissions among it). Two equal stamps of
// one path mean nothing was written, added, removed or renamed there in between, and nobody was
// let in or kept out.
struct PathStamp
{
    enum class Kind { missing, folder, file, other };

    juce::String path;
    Kind kind = Kind::missing;
    dev_t device {};
    ino_t inode {};
    juce::int64 size = 0, modifiedSeconds = 0, modifiedNanoseconds = 0, changedSeconds = 0, changedNanoseconds = 0;
    // Modified so recently that a change made now could leave the same time behind (file
    // systems keep times at the resolution of a clock tick): such a stamp is never current.
    bool recent = false;

    static PathStamp of (const juce::String& path);
    static PathStamp of (const juce::File& file) { return of (file.getFullPathName()); }

    // True while the path still has this stamp.
    bool isCurrent() const { return ! recent && of (path) == *this; }

    bool operator== (const PathStamp& other) const;
    bool operator!= (const PathStamp& other) const { return ! operator== (other); }
};

// One entry of a preset folder: a preset file (its name without ".xml" as its text) or a
// sub-folder (its name) with the entries found in it.
struct PresetFolderEntry
{
    juce::String text;
    juce::File file;
    bool isFolder = false;
    std::vector<PresetFolderEntry> children;
};

// The preset files below one folder, found from their names alone: files are never opened.
// A file counts when it is a regular file (links followed) whose name ends in ".xml" (any
// case); folders holding no such file at any depth are left out; each folder's entries are in
// natural order of their names. Links to folders are followed, but no folder is entered twice.
//
// The walk remembers every folder it looked into with its modification time, so isCurrent()
// tells with one stat per folder whether anything was added, removed or renamed since.
class PresetFolderScan
{
public:
    PresetFolderScan() = default;

    // Walks folder within the limits, with a stack of its own rather than recursion.
    static PresetFolderScan walk (const juce::File& folder, const PresetScanLimits& limits = {});

    // The folder's entries (its text and file are the folder's).
    const PresetFolderEntry& getRoot() const noexcept { return root; }

    // Appends the full paths of the preset files, in menu order.
    void collectFiles (juce::StringArray& files) const;

    // True when no folder the walk looked into (nor the walked folder, present or missing) has
    // changed since, and it was made with the same limits.
    bool isCurrent (const juce::File& folder, const PresetScanLimits& limits) const;

    // True when the walk stopped at one of its limits before it had looked everywhere.
    bool reachedLimit() const noexcept { return limitReached; }

private:
    PresetFolderEntry root;
    std::vector<PathStamp> stamps;
    juce::String walkedPath;
    PresetScanLimits usedLimits;
    bool limitReached = false;
    bool walked = false;
};
} // namespace vesk
