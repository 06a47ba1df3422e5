#pragma once

#include <juce_core/juce_core.h>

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

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past
// U+10FFFF, no NUL).
bool isWellFormedUtf8 (const char* bytes, size_t numBytes);
} // namespace vesk
