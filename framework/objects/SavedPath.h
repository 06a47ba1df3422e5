#pragma once

#include <juce_core/juce_core.h>

namespace vesk
{
// How a path saved in XML reads back. Every path the plug-in saves (a sample's, the current preset
// file, the search folders) is written as it stands: a juce::String holds only UTF-8 text, which
// XML carries unchanged.
//
// Earlier versions saved a path whose bytes were not UTF-8 as a "file://" URL with its bytes
// outside letters, digits and "-._~/" escaped as %XX. No juce::String can hold such a path (its
// stray bytes read as U+FFFD), and a path made of the U+FFFD would name no file, or another one;
// so that form is refused: it reads as no path, with one log line. Every other text (a "file://"
// text that saving never wrote included) reads as it stands, as it always did. Linear in the text.
juce::String savedTextToPath (const juce::String& text);

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past
// U+10FFFF, no NUL).
bool isWellFormedUtf8 (const char* bytes, size_t numBytes);

// Says, in one log line, that names in the folder that are not UTF-8 text were left out of its
// listing. Every walk of a folder leaves such names out, ours and JUCE's (whose walk calls this
// through its checked copy): no juce::String can hold them, so no file could be opened under them.
void reportNamesLeftOut (const juce::String& folder);
} // namespace vesk
