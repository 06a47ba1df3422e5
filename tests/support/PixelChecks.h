#pragma once

#include <juce_graphics/juce_graphics.h>

#include <set>

namespace vesk::test
{
// How many pixels of the area (clipped to the image) are within tolerance of the colour in each
// of red, green and blue; alpha is not compared.
inline int countPixelsNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 24)
{
    const auto near = [tolerance] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b) <= tolerance; };

    int n = 0;
    const auto clipped = area.getIntersection (image.getBounds());
    for (int y = clipped.getY(); y < clipped.getBottom(); ++y)
        for (int x = clipped.getX(); x < clipped.getRight(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            if (near (p.getRed(), colour.getRed()) && near (p.getGreen(), colour.getGreen()) && near (p.getBlue(), colour.getBlue()))
                ++n;
        }
    return n;
}

// How many different colours (alpha included) the area of the image shows.
inline int countColours (const juce::Image& image, juce::Rectangle<int> area)
{
    std::set<juce::uint32> colours;
    const auto clipped = area.getIntersection (image.getBounds());
    for (int y = clipped.getY(); y < clipped.getBottom(); ++y)
        for (int x = clipped.getX(); x < clipped.getRight(); ++x)
            colours.insert (image.getPixelAt (x, y).getARGB());
    return (int) colours.size();
}
} // namespace vesk::test
