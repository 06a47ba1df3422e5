#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace vesk
{
// A file opened for the readers of audio files, or null when it can't be opened. It reads ahead
// in blocks and takes the file's length once, when it is opened. JUCE's own file stream reads
// only what it is asked for and asks the system for the file's size each time it is asked
// whether it is at the end: a reader going chunk by chunk through a file of many small chunks
// (the decoder's header parse, the checks made before it) made several system calls for each,
// 21 seconds for a file of 16 MiB.
std::unique_ptr<juce::InputStream> openBufferedFile (const juce::File& file);
} // namespace vesk
