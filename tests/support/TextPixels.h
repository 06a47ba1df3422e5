#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vesk::test
{
// The contrast ratio of two colours as the web's accessibility guidelines define it, from 1
// (the same) to 21 (black and white); alpha is not looked at. Readable text is at least 4.5.
double contrastRatio (juce::Colour a, juce::Colour b);

// What an area of a picture shows of a text: the background (the most frequent colour), the
// colour that stands out most from it, and the lines of text, as runs of rows holding pixels
// that stand out (contrast of 2 or more), in the picture's rows. Runs less than three rows apart
// are one line (the dot of an "i", a glyph's parts).
struct TextPixels
{
    juce::Colour background, text;
    double contrast = 1.0;
    juce::Array<juce::Range<int>> lines;
};

TextPixels readText (const juce::Image& picture, juce::Rectangle<int> area);

// The number of pixels in which two pictures of one size differ by more than the tolerance in
// any channel (all of them when the sizes differ).
int countDifferences (const juce::Image& a, const juce::Image& b, int tolerance = 0);

// The area of a component in the coordinates of one of its parents.
juce::Rectangle<int> areaIn (juce::Component& parent, juce::Component& child);
} // namespace vesk::test
