#include "framework/objects/ShownNames.h"

#include <algorithm>
#include <vector>

namespace vesk
{
namespace
{
bool isControl (juce::juce_wchar c)
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029;
}

// The Latin letters past ASCII read without their accents: one letter for each code point from
// U+00C0 to U+024F and from U+1E00 to U+1EFF, in upper case where the code point is a capital;
// '*' where it reads as two letters (a capital: '#'), '.' for what is not read as a Latin letter.
const char* const latinFrom00C0 =
    "AAAAAA#CEEEEIIIIDNOOOOO.OUUUUY#*aaaaaa*ceeeeiiiidnooooo.ouuuuy*y"
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIi#*JjKkkLlLlLlL"
    "lLlNnNnNnnNnOoOoOo#*RrRrRrSsSsSsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs"
    "................................Oo.............Uu..............."
    ".............AaIiOoUuUuUuUuUu.AaAa....GgKkOoOo..j...Gg..NnAa...."
    "AaAaEeEeIiIiOoOoRrRrUuUuSsTt..Hh......AaEeOoOoOoOoYy............"
    "................";
const char* const latinFrom1E00 =
    "AaBbBbBbCcDdDdDdDdDdEeEeEeEeEeFfGgHhHhHhHhHhIiIiKkKkKkLlLlLlLlMm"
    "MmMmNnNnNnNnOoOoOoOoPpPpRrRrRrRrSsSsSsSsSsTtTtTtTtUuUuUuUuUuVvVv"
    "WwWwWwWwWwXxXxYyZzZzZzhtwy......AaAaAaAaAaAaAaAaAaAaAaAaEeEeEeEe"
    "EeEeEeEeIiIiOoOoOoOoOoOoOoOoOoOoOoOoUuUuUuUuUuUuUuYyYyYyYy......";

// A letter of the Latin script as its table reads it: ASCII's as they are; 0 for anything else.
char latinEntry (juce::juce_wchar c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
        return (char) c;
    const char* entry = c >= 0xc0 && c < 0x250 ? latinFrom00C0 + (c - 0xc0)
                      : c >= 0x1e00 && c < 0x1f00 ? latinFrom1E00 + (c - 0x1e00) : nullptr;
    return entry == nullptr || *entry == '.' ? 0 : *entry;
}

// The letters a Latin letter read as two letters reads as.
const char* expandedLatin (juce::juce_wchar c)
{
    switch (c)
    {
        case 0xc6: case 0xe6:   return "ae";
        case 0xde: case 0xfe:   return "th";
        case 0xdf:              return "ss";
        case 0x132: case 0x133: return "ij";
        case 0x152: case 0x153: return "oe";
        default:                return "";
    }
}

// A capital Latin letter's small letter, its accent kept: the small letters follow the capitals
// by 0x20 in Latin-1 and by one elsewhere, but for two.
juce::juce_wchar smallLatin (juce::juce_wchar capital)
{
    if (capital < 0x80)
        return capital | 0x20;
    if (capital == 0x130)
        return 'i';
    if (capital == 0x178)
        return 0xff;
    return capital < 0x100 ? capital + 0x20 : capital + 1;
}

// Spaces, punctuation and symbols: ASCII's, Latin-1's, and the blocks of general punctuation,
// symbols and arrows.
bool isPunctuation (juce::juce_wchar c)
{
    if (c < 0x80)
        return ! ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'));
    return c <= 0xbf || c == 0xd7 || c == 0xf7 || (c >= 0x2000 && c <= 0x2bff) || (c >= 0x3000 && c <= 0x303f);
}

// One element of a name as it is read: a run of digits, a letter, or a space or punctuation.
struct Element
{
    enum Kind { punctuation, digits, letter } kind;
    juce::String digitRun;    // digits: the run without its leading zeros
    juce::juce_wchar base;    // letter: the letter read without accent and case; else the character
    juce::juce_wchar accented; // the character in lower case, its accent kept
    bool upper;
};

std::vector<Element> readAsRead (const juce::String& name)
{
    std::vector<Element> elements;
    for (auto p = name.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = *p;
        if (c >= '0' && c <= '9')
        {
            juce::String run;
            while (*p >= '0' && *p <= '9')
                run << (juce::juce_wchar) p.getAndAdvance();
            const auto value = run.trimCharactersAtStart ("0");
            elements.push_back ({ Element::digits, value, 0, 0, false });
            continue;
        }
        ++p;

        if (isPunctuation (c))
        {
            elements.push_back ({ Element::punctuation, {}, c, c, false });
            continue;
        }
        if (const auto entry = latinEntry (c); entry != 0)
        {
            const bool upper = (entry >= 'A' && entry <= 'Z') || entry == '#';
            const auto small = upper ? smallLatin (c) : c;
            if (entry == '*' || entry == '#')
            {
                for (const auto* letter = expandedLatin (c); *letter != 0; ++letter)
                    elements.push_back ({ Element::letter, {}, (juce::juce_wchar) *letter, small, upper });
            }
            else
            {
                elements.push_back ({ Element::letter, {}, (juce::juce_wchar) (entry | 0x20), small, upper });
            }
            continue;
        }
        // A letter of another script, after the Latin ones.
        elements.push_back ({ Element::letter, {}, c, c, false });
    }
    return elements;
}

int sign (int n) { return (n > 0) - (n < 0); }

// By kind, then by what the element reads as: digit runs by value, letters by their base.
int comparePrimary (const Element& a, const Element& b)
{
    if (a.kind != b.kind)
        return a.kind < b.kind ? -1 : 1;
    if (a.kind == Element::digits)
        return a.digitRun.length() != b.digitRun.length() ? (a.digitRun.length() < b.digitRun.length() ? -1 : 1)
                                                          : sign (a.digitRun.compare (b.digitRun));
    return a.base == b.base ? 0 : (a.base < b.base ? -1 : 1);
}
} // namespace

juce::String onOneLine (const juce::String& text)
{
    juce::String shown;
    bool inRun = false;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (! isControl (c))
            shown << c;
        else if (! inRun)
            shown << ' ';
        inRun = isControl (c);
    }
    return shown;
}

int compareAsRead (const juce::String& a, const juce::String& b)
{
    const auto left = readAsRead (a), right = readAsRead (b);
    const auto common = std::min (left.size(), right.size());

    // What the names read as; then, between names that read alike, accents (unaccented first),
    // then case (lower case first).
    for (size_t i = 0; i < common; ++i)
        if (const auto order = comparePrimary (left[i], right[i]); order != 0)
            return order;
    if (left.size() != right.size())
        return left.size() < right.size() ? -1 : 1;
    for (size_t i = 0; i < common; ++i)
        if (left[i].accented != right[i].accented)
            return left[i].accented < right[i].accented ? -1 : 1;
    for (size_t i = 0; i < common; ++i)
        if (left[i].upper != right[i].upper)
            return left[i].upper ? 1 : -1;
    return sign (a.compare (b));
}
} // namespace vesk
