#pragma once

#include <juce_core/juce_core.h>

#include <climits>

namespace vesk
{
// How a path is written into saved XML and read back: every path the plug-in saves (a sample's,
// the current preset file, the search folders) takes this form. Both take time in proportion to
// the text.
//
// On Linux a file name is any string of bytes, and a juce::String made from one (a directory
// listing, a drop, a chooser) keeps those bytes as they are. XML holds text only: bytes that are
// not UTF-8 would be read as other characters when the element is written, and the path read
// back would name another file, or none.
//
// So a path that is UTF-8 text is saved as it stands, as it always was. Any other path is saved
// as a "file://" URL whose bytes outside letters, digits and "-._~/" are escaped as %XX: ASCII
// text that names no file as it stands. Reading undoes the escapes only for text of that form
// whose bytes are not UTF-8 once unescaped, which is exactly what saving writes, so every text
// saved before reads as it always did.
juce::String pathToSavedText (const juce::String& path);
juce::String savedTextToPath (const juce::String& text);

// The longest path that can name a file here, in bytes: the system's limit less the NUL that ends
// it. A longer text names no file, and it is refused before it becomes a juce::File, whose
// constructor removes "/." and "x/.." segments one at a time, in time that grows with the square
// of their number (a megabyte of "/." held a restore for minutes).
constexpr size_t maxPathBytes = PATH_MAX - 1;

// The longest text pathToSavedText writes for such a path: "file://" and three bytes ("%XX") for
// each byte of the path.
constexpr size_t maxSavedPathBytes = 7 + 3 * maxPathBytes;

// True when the text is longer than maxBytes bytes as UTF-8 (by default longer than any path to
// a file). Takes time in proportion to the text.
bool isPathTooLong (const juce::String& path, size_t maxBytes = maxPathBytes);

// The path a saved text names (savedTextToPath), or an empty text when it is longer than any path
// to a file; tooLong then says so, and numBytes says how long the text was (given when not null).
// A text longer than the longest that saving writes is refused before it is decoded, the path
// once it is.
juce::String readSavedPath (const juce::String& text, bool& tooLong, size_t* numBytes = nullptr);

// Says in one line that what (one path, or count paths) was ignored as longer than any path to a
// file can be; numBytes is its length (the longest one's, for several).
void reportPathTooLong (const juce::String& what, size_t numBytes, int count = 1);

// The paths less those longer than any path to a file can be. With noun given ("dropped file"),
// one line says how many were left out.
juce::StringArray withoutTooLongPaths (const juce::StringArray& paths, const juce::String& noun = {});

// True, after one line saying so, when a file chosen in a file chooser has a path longer than any
// path to a file can be: the chooser's text became that file, and nothing can be opened or
// written there.
bool isChosenFileTooLong (const juce::File& chosen);

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past
// U+10FFFF, no NUL).
bool isWellFormedUtf8 (const char* bytes, size_t numBytes);
} // namespace vesk
