#pragma once

#include <juce_core/juce_core.h>

namespace vesk
{
// Reads a file that comes from outside (a preset, the language file, the search-folder list) as
// text, decoded with decodeUtf8Text. Only a regular file (after following links) of at most
// maxBytes is read: a device such as /dev/zero would never end and a FIFO would block until a
// writer appears. False when the file is missing (quietly), is not such a file or is not UTF-8
// text (reported with reportIgnored; with whyNotRead, said there instead, as readBoundedFile
// does).
bool readBoundedTextFile (const juce::File& file, juce::int64 maxBytes, juce::String& text,
                          juce::String* whyNotRead = nullptr);

// The same for a file read as bytes. The file is opened without blocking and what was opened is
// checked, so a FIFO in the file's place is never waited on. With whyNotRead, a file that exists
// but is not read is not reported: whyNotRead says why instead, for a caller that reports it in
// a line of its own (it stays empty for a missing file).
bool readBoundedFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& bytes,
                      juce::String* whyNotRead = nullptr);

// The system's reason for an error number as a note or a log line quotes it ("permission
// denied"): its own description, in English whatever the locale, with a small first letter.
juce::String describeSystemError (int errorNumber);

// Tells the user, as one line to JUCE's logger (standard error unless a host sets a logger),
// that what (a host state, a file) was ignored and why. What is quoted as quoteForLog shows it.
void reportIgnored (const juce::String& what, const juce::String& why);

// The most characters of one text from outside (a name, a value, a path) that a log line quotes,
// and the most characters of a whole line: a text that holds more is cut to a prefix that says
// how long it was, so that no text from outside makes a line of its own size (a host state may
// hold a name of 16 MiB, and a host may hand it over again and again).
constexpr int maxQuotedLength = 256;
constexpr int maxLogLineLength = 4096;

// Text from outside as a log line quotes it: whole when it holds at most maxQuotedLength
// characters, else its first maxQuotedLength characters, "..." and how many it held.
juce::String quoteForLog (const juce::String& text);

// Writes one line to JUCE's logger; every line goes through it. A line of more than
// maxLogLineLength characters is cut as quoteForLog cuts a text, as a last bound for a text from
// outside quoted whole. Control characters (C0, DEL and C1, line breaks among them) are shown as
// "\xNN", the line and paragraph separators and the invisible format characters (the
// bidirectional controls that reorder text, zero-width and other characters that hide it) as
// "\uNNNN" or "\UNNNNNNNN", and a backslash as "\\", so that no text from outside reaches a
// terminal as escape sequences, breaks the line into lines of its own making, or shows the line
// other than it is.
void writeLogLine (const juce::String& line);

// The text as writeLogLine shows it, without the bound on its length.
juce::String escapeControlCharacters (const juce::String& text);
} // namespace vesk
