#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace vesk
{
// True when the path names a regular file (after following symbolic links). Device files,
// FIFOs, sockets and folders are not regular: opening /dev/zero or a FIFO for reading would
// never end or would block until a writer appears, so paths that come from outside (saved
// states, presets, drops, searches) are opened only when this answers true.
bool isRegularFile (const juce::File& file);

// Why the path names no regular file, as a log line's reason says it ("it is a folder", ...);
// empty when it names one.
juce::String whyNotRegularFile (const juce::File& file);

// True when the path names a regular file that this process may open for reading.
bool isReadableRegularFile (const juce::File& file);

// The MD5 digest of the file's whole content as 32 lower-case hexadecimal digits, or an
// empty string when the path is not a regular file or cannot be opened for reading, or when
// shouldStop (asked between reads) answers true.
juce::String md5OfRegularFile (const juce::File& file, const std::function<bool()>& shouldStop = nullptr);
} // namespace vesk
