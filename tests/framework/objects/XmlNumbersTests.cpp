/*
 * Tests that numbers are written with up to twenty significant digits and trailing zeros dropped,
 * and that the text reads back as exactly the same double.
 */
#include <gtest/gtest.h>

#include "framework/objects/XmlNumbers.h"

TEST (XmlNumbers, WritesTwentySignificantDigits)
{
    const std::pair<double, const char*> cases[] = {
        { (double) 1.7f, "1.7000000476837158203" },
        { 0.0, "0" },
        { 0.2, "0.2000000000000000111" },
        { -3.5, "-3.5" },
        { 1.0e6, "1000000" },
        { 44100.0, "44100" },
    };
    for (auto [value, text] : cases)
        EXPECT_EQ (vesk::formatXmlNumber (value), juce::String (text)) << value;
}

TEST (XmlNumbers, RoundTripsThroughAnElement)
{
    juce::XmlElement e ("x");
    vesk::setXmlNumber (e, "v", 0.1);
    // Exact equality holds because seventeen significant digits are enough to recover any double.
    EXPECT_EQ (e.getDoubleAttribute ("v"), 0.1);
}
