#pragma once

#include <juce_core/juce_core.h>

namespace vesk
{
// Names from outside (file names, preset names) as a person is shown them.

// The text on one line: each run of line breaks and other control characters (a file name may
// hold a newline) reads as one space, so that a menu item or a list row shows one line.
juce::String onOneLine (const juce::String& text);

// Orders names as a person reads them, not by their code points: letter case and accents count
// only between names that are otherwise the same ("Café" comes before "cafés" and "Ünïcode"
// before "Zebra", not after it), runs of digits count by their value ("Take 9" before
// "Take 10"), and spaces and punctuation come before digits, digits before letters. Names of the
// same letters, accents and case are told apart by their code points, so that only equal names
// compare equal. Letters of the Latin script are read without their accents (and "ß" as "ss",
// "æ" as "ae"); letters of other scripts follow them, by code point.
// Negative, zero or positive as a comes before, with or after b.
int compareAsRead (const juce::String& a, const juce::String& b);
} // namespace vesk
