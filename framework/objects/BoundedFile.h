#pragma once

#include <juce_core/juce_core.h>

namespace vesk
{
// Reads a file that comes from outside (a preset, the language file, the search-folder list) as
// text. Only a regular file (after following links) of at most maxBytes is opened: a device such
// as /dev/zero would never end and a FIFO would block until a writer appears. False when the file
// is missing (quietly) or is not such a file (reported with reportIgnored).
bool readBoundedTextFile (const juce::File& file, juce::int64 maxBytes, juce::String& text);

// The same for a file read as bytes.
bool readBoundedFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& bytes);

// Tells the user, as one line to JUCE's logger (standard error unless a host sets a logger),
// that what (a host state, a file) was ignored and why.
void reportIgnored (const juce::String& what, const juce::String& why);
} // namespace vesk
