#pragma once

#include <juce_core/juce_core.h>

namespace vesk
{
// Whether the path names anything at all, a link that leads nowhere included.
bool namesAnEntry (const juce::File& file);

// The file a path stands for. A symbolic link (into a user's dotfiles, say) is followed to its
// target, through further links and also when the target does not exist yet, so that the file
// is read there and saved through the link instead of replacing it. A link to anything but a
// regular file, or a loop of links, leaves the path as it is.
juce::File followLinkToFile (const juce::File& file);

// Replaces the file's bytes, whole or not at all: they are written to a new file beside it
// (named a dot, the file's name, ".saving-" and a random number in hexadecimal digits), which is
// written to the disk itself and then renamed over the file, so that the old file stays as it
// was when anything fails, and a power loss after the call finds the new bytes. The new file
// takes on the old one's owner and permissions. Where the folder takes no new file, the file is
// rewritten in place, its room set aside first. The folder is made when it is missing. A symbolic
// link is written through (followLinkToFile): its target gets the bytes, and the link stays.
//
// The new file is locked (flock) from its making to its rename: a leftover that a later start
// finds unlocked was left by a save that never ended (removeUnfinishedSaves), while one that is
// locked is another running program's save. Where the file system takes no locks (NFS without
// its lock daemon), the save goes on without the lock; a save that fails removes its new file.
juce::Result replaceFileBytes (const juce::File& file, const juce::MemoryBlock& bytes);

// Removes what saves of the file that never ended (the program killed between making the new
// file and renaming it) left beside it, and says so in one line, naming what the file holds
// ("the settings"). A new file still locked is another running program's save, and stays, as does
// one that cannot be locked at all (a file system without locks). Through a link, the new files
// lie beside its target.
void removeUnfinishedSaves (const juce::File& file, const juce::String& what);
} // namespace vesk
