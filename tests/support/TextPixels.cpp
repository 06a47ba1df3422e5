/*
 * Reads pictures the way a person would check them: contrastRatio turns colours into relative
 * luminance and compares them. readText takes the most frequent colour of an area as background,
 * keeps the pixel that differs most from it as the text colour, and groups rows holding pixels of
 * contrast 2 or more into lines. countDifferences compares two pictures pixel by pixel, and areaIn
 * maps a child's bounds into a parent's coordinates.
 */
#include "tests/support/TextPixels.h"

#include <cmath>
#include <cstdlib>
#include <map>

namespace vesk::test
{
namespace
{
double luminance (juce::Colour c)
{
    // Turns a channel into linear light: 255 gives 1.0 and 0 gives 0, so white has luminance 1 and
    // black 0.
    auto channel = [] (juce::uint8 v) {
        const auto s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow ((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel (c.getRed()) + 0.7152 * channel (c.getGreen()) + 0.0722 * channel (c.getBlue());
}
} // namespace

double contrastRatio (juce::Colour a, juce::Colour b)
{
    const auto la = luminance (a), lb = luminance (b);
    // The 0.05 added to both keeps black from dividing by zero; white on black gives 1.05 / 0.05 =
    // 21, two equal colours give 1.
    return (juce::jmax (la, lb) + 0.05) / (juce::jmin (la, lb) + 0.05);
}

TextPixels readText (const juce::Image& picture, juce::Rectangle<int> area)
{
    TextPixels result;
    const auto clipped = area.getIntersection (picture.getBounds());
    // An empty area returns default colours, contrast 1 and no lines.
    if (clipped.isEmpty())
        return result;

    std::map<juce::uint32, int> counts;
    for (int y = clipped.getY(); y < clipped.getBottom(); ++y)
        for (int x = clipped.getX(); x < clipped.getRight(); ++x)
            ++counts[picture.getPixelAt (x, y).getARGB()];

    // On a tie the lowest ARGB value wins, since the map runs in ascending order and only a
    // strictly larger count replaces the pick.
    auto mostFrequent = counts.begin();
    for (auto i = counts.begin(); i != counts.end(); ++i)
        if (i->second > mostFrequent->second)
            mostFrequent = i;
    result.background = juce::Colour (mostFrequent->first);
    // An area of one colour thus reports text equal to background and contrast 1.
    result.text = result.background;

    constexpr double standsOut = 2.0;
    constexpr int lineGap = 3;
    // Starts far enough back that the first text row always opens a new line.
    int lastTextRow = -lineGap - 1;

    for (int y = clipped.getY(); y < clipped.getBottom(); ++y)
    {
        bool rowHasText = false;
        for (int x = clipped.getX(); x < clipped.getRight(); ++x)
        {
            const auto pixel = picture.getPixelAt (x, y);
            const auto contrast = contrastRatio (pixel, result.background);
            if (contrast > result.contrast)
            {
                result.contrast = contrast;
                result.text = pixel;
            }
            rowHasText = rowHasText || contrast >= standsOut;
        }

        if (! rowHasText)
            continue;

        // Rows 10 and 11 with text, then row 14: 14 - 11 = 3, so the line grows to [10, 15); a
        // next text row at 18 is 4 away and opens [18, 19).
        if (y - lastTextRow <= lineGap && ! result.lines.isEmpty())
            result.lines.getReference (result.lines.size() - 1).setEnd (y + 1);
        else
            result.lines.add ({ y, y + 1 });
        lastTextRow = y;
    }

    return result;
}

int countDifferences (const juce::Image& a, const juce::Image& b, int tolerance)
{
    // Pictures of different sizes count as differing in every pixel of the larger one.
    if (a.getBounds() != b.getBounds())
        return juce::jmax (a.getWidth() * a.getHeight(), b.getWidth() * b.getHeight());

    int n = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto pa = a.getPixelAt (x, y), pb = b.getPixelAt (x, y);
            // The largest difference over the four channels, alpha included.
            const auto apart = juce::jmax (std::abs (pa.getRed() - pb.getRed()), std::abs (pa.getGreen() - pb.getGreen()),
                                           std::abs (pa.getBlue() - pb.getBlue()), std::abs (pa.getAlpha() - pb.getAlpha()));
            if (apart > tolerance)
                ++n;
        }
    return n;
}

juce::Rectangle<int> areaIn (juce::Component& parent, juce::Component& child)
{
    return parent.getLocalArea (&child, child.getLocalBounds());
}
} // namespace vesk::test
