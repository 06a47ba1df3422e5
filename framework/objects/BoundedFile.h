#pragma once

#include <juce_core/juce_core.h>

namespace vesk
{
// Reads a file that comes from outside (a preset, the language file, the search-folder list) as
// text, decoded with decodeUtf8Text. Only a regular file (after following links) of at most
// maxBytes is read: a device such as /dev/zero would never end and a FIFO would block until a
// writer appears. False when the file is missing (quietly), is not such a file or is not UTF-8
// text (reported with reportIgnored).
bool readBoundedTextFile (const juce::File& file, juce::int64 maxBytes, juce::String& text);

// The same for a file read as bytes. The file is opened without blocking and what was opened is
// checked, so a FIFO in the file's place is never waited on.
bool readBoundedFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& bytes);

// Tells the user, as one line to JUCE's logger (standard error unless a host sets a logger),
// that what (a host state, a file) was ignored and why.
void reportIgnored (const juce::String& what, const juce::String& why);

// Writes one line to JUCE's logger; every line that may quote text from outside goes through it.
// Control characters (C0, DEL and C1, line breaks among them) are shown as "\xNN" and a
// backslash as "\\", so no text from outside reaches a terminal as escape sequences or breaks
// the line into lines of its own making.
void writeLogLine (const juce::String& line);

// The text as writeLogLine shows it.
juce::String escapeControlCharacters (const juce::String& text);
} // namespace vesk
