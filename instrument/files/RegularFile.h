#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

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

// Why a regular file that is there cannot be opened for reading, as a note or a log line says it
// after the file's name: "exists but cannot be read: permission denied" (the system's reason).
// Empty when it can be read, and when the path names no regular file.
juce::String whyUnreadable (const juce::File& file);

// Says in one log line, once for the file as it stands, that it cannot be read and why (what
// whyUnreadable answered).
void reportUnreadable (const juce::File& file, const juce::String& why);

// The size in bytes of the regular file the path names, or -1 when it names none.
juce::int64 sizeOfRegularFile (const juce::File& file);

// What is known of a file's content: the MD5 digest of all of it (32 lower-case hexadecimal
// digits, empty when unknown) and its size in bytes (-1 when unknown).
struct FileContent
{
    juce::String md5;
    juce::int64 size = -1;

    bool isKnown() const { return md5.isNotEmpty(); }
};

// Where the instrument opens a file to read its bytes (a sample's header and sound, a candidate
// compared, a digest taken). A test may put a stream of its own in place of a file's: one whose
// reads stall, as those of a share that has stopped answering do. The opener answers such a
// stream for a file, or null to have the file opened as usual; without an opener (as always
// outside tests) every file is opened as usual.
using FileStreamOpener = std::function<std::unique_ptr<juce::InputStream> (const juce::File&)>;
void setFileStreamOpener (FileStreamOpener opener);

// The stream the opener puts in place of the file's, or null.
std::unique_ptr<juce::InputStream> openStreamInPlaceOf (const juce::File& file);

// The content of a regular file, read once from start to end. The file is opened without
// blocking and what was opened is checked to be a regular file; exactly as many bytes as it
// held when it was opened are read, so a file that grows meanwhile (or one of the kernel's
// files that reports no size) cannot make the read go on for ever. Unknown (empty digest, size
// -1) when the path is no regular file, cannot be read whole, or shouldStop (asked between
// reads) answers true.
FileContent contentOfRegularFile (const juce::File& file, const std::function<bool()>& shouldStop = nullptr);

// The digest of contentOfRegularFile, or an empty string.
juce::String md5OfRegularFile (const juce::File& file, const std::function<bool()>& shouldStop = nullptr);

// How a file compares with the content wanted of it.
enum class ContentMatch
{
    same,           // the same size (where one is known) and the same digest
    notRegular,     // missing, or no regular file
    otherSize,      // another size: not read at all
    otherContent,   // read whole: another digest
    unreadable,     // could not be read whole
    stopped         // shouldStop answered true before the end
};

// Compares the file with wanted (whose digest must be known): the size first, from the file
// system, and only when that matches (or none is known) the digest of the whole file, read as
// contentOfRegularFile reads it.
ContentMatch compareContent (const juce::File& file, const FileContent& wanted,
                             const std::function<bool()>& shouldStop = nullptr);
} // namespace vesk
