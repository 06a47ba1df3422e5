#include "framework/gui/PositionBroadcaster.h"

namespace vesk
{

namespace
{
    // Reads an optional sign and digits after leading white space, as atoi does, but limits the
    // result to the int range instead of overflowing.
    int readInt (const juce::String& piece)
    {
        auto p = piece.getCharPointer().findEndOfWhitespace();
        const bool negative = *p == '-';
        if (*p == '-' || *p == '+')
            ++p;

        juce::int64 value = 0;
        for (; *p >= '0' && *p <= '9'; ++p)
            value = juce::jmin (value * 10 + (juce::int64) (*p - '0'), (juce::int64) std::numeric_limits<int>::max() + 1);

        if (negative)
            value = -value;

        return (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(),
                                   (juce::int64) std::numeric_limits<int>::max(), value);
    }
} // namespace

void PositionBroadcaster::setFromString (const juce::String& text)
{
    juce::StringArray pieces;
    pieces.addTokens (text.trimStart(), ",; \t\r\n", "");

    setBounds (readInt (pieces[0]), readInt (pieces[1]), readInt (pieces[2]), readInt (pieces[3]));
    sendChangeMessage();
}

} // namespace vesk
