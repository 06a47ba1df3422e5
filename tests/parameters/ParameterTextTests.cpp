/*
 * Checks how each parameter kind turns its value into display text and how typed text turns back
 * into a value, including bad input, option names and display names. Each check builds a
 * parameter, pushes a value or a string through it, and compares what getText, getValue or
 * getIconName then report. Typed text uses the same route as a view: the parameter's text reader
 * first, then setValue. Option lookup is also checked in a Turkish locale, where lowercasing 'I'
 * differs from ASCII.
 */
#include <gtest/gtest.h>

#include "parameters/DBParameter.h"
#include "parameters/OnOffParameter.h"
#include "parameters/ParameterOption.h"
#include "parameters/PercentageParameter.h"
#include "parameters/SimpleParameter.h"
#include "support/TurkishLocale.h"

#include <functional>
#include <memory>

using namespace vesk;

namespace
{
using Factory = std::function<std::unique_ptr<Parameter>()>;

// Typed text goes through the parameter's reader and then setValue, as a view does it.
void typeText (Parameter& p, const juce::String& text)
{
    // The reader only converts the text. Storing it, with its clamping, happens in setValue,
    // called here with no history.
    p.setValue (nullptr, true, p.getTextReader()->textToValue (&p, text));
}
} // namespace

TEST (ParameterText, ValueToTextForEveryKind)
{
    // Each row holds a factory rather than a parameter, so every row starts from a fresh parameter
    // that earlier rows have not touched.
    struct Case
    {
        Factory make;
        double value;
        const char* text;
    };

    // Simple values show two decimals (1.234 gives "1.23"), percentages are scaled by 100 (0.25
    // gives "25.00%"), and dB values get a "db" suffix. On/off reads any nonzero value as "on", as
    // the 0.5 row shows.
    const Case cases[] = {
        { [] { return std::make_unique<SimpleParameter> ("s", -10.0, 10.0, 0.0); }, 1.234, "1.23" },
        { [] { return std::make_unique<SimpleParameter> ("s", -10.0, 10.0, 0.0); }, -2.0, "-2.00" },
        { [] { return std::make_unique<PercentageParameter> ("p", 0.25, 0.0, 1.0); }, 0.25, "25.00%" },
        { [] { return std::make_unique<PercentageParameter> ("p", 0.25, 0.0, 1.0); }, 0.5, "50.00%" },
        { [] { return std::make_unique<DBParameter> ("g", -24.0, 24.0, 0.0); }, 0.0, "0.00db" },
        { [] { return std::make_unique<DBParameter> ("g", -24.0, 24.0, 0.0); }, -6.0, "-6.00db" },
        { [] { return std::make_unique<OnOffParameter> ("o", false); }, 0.0, "off" },
        { [] { return std::make_unique<OnOffParameter> ("o", false); }, 1.0, "on" },
        { [] { return std::make_unique<OnOffParameter> ("o", false); }, 0.5, "on" },
    };

    for (const auto& c : cases)
    {
        auto p = c.make();
        p->setValue (nullptr, true, c.value);
        // The streamed text names the failing row, since all rows share one assertion.
        EXPECT_EQ (p->getText(), juce::String (c.text)) << c.text;
    }
}

// Unreadable text does not keep the old value: "abc" and "" give 0.0, not the start of 5.0, and
// "loud" gives 0.0, not 3.0. A leading number is read ("2 apples" gives 2), out-of-range results
// are clamped ("99" gives 10, "-100 dB" gives -24), and percent text is divided by 100 with or
// without the sign. On/off names match without regard to case.
TEST (ParameterText, TextToValueForEveryKindIncludingBadText)
{
    struct Case
    {
        Factory make;
        const char* typed;
        double expected;
    };

    const Case cases[] = {
        { [] { return std::make_unique<SimpleParameter> ("s", -10.0, 10.0, 5.0); }, "3.5", 3.5 },
        { [] { return std::make_unique<SimpleParameter> ("s", -10.0, 10.0, 5.0); }, "2 apples", 2.0 },
        { [] { return std::make_unique<SimpleParameter> ("s", -10.0, 10.0, 5.0); }, "abc", 0.0 },
        { [] { return std::make_unique<SimpleParameter> ("s", -10.0, 10.0, 5.0); }, "", 0.0 },
        { [] { return std::make_unique<SimpleParameter> ("s", -10.0, 10.0, 5.0); }, "99", 10.0 },
        { [] { return std::make_unique<PercentageParameter> ("p", 0.25, 0.0, 1.0); }, "40%", 0.4 },
        { [] { return std::make_unique<PercentageParameter> ("p", 0.25, 0.0, 1.0); }, "40", 0.4 },
        { [] { return std::make_unique<PercentageParameter> ("p", 0.25, 0.0, 1.0); }, "abc", 0.0 },
        { [] { return std::make_unique<PercentageParameter> ("p", 0.25, 0.0, 1.0); }, "%%%", 0.0 },
        { [] { return std::make_unique<DBParameter> ("g", -24.0, 24.0, 0.0); }, "6db", 6.0 },
        { [] { return std::make_unique<DBParameter> ("g", -24.0, 24.0, 0.0); }, "-100 dB", -24.0 },
        { [] { return std::make_unique<DBParameter> ("g", -24.0, 24.0, 3.0); }, "loud", 0.0 },
        { [] { return std::make_unique<OnOffParameter> ("o", false); }, "ON", 1.0 },
        { [] { return std::make_unique<OnOffParameter> ("o", true); }, "Off", 0.0 },
        { [] { return std::make_unique<OnOffParameter> ("o", false); }, "1", 0.0 },   // numbers aren't read
        { [] { return std::make_unique<OnOffParameter> ("o", true); }, "maybe", 1.0 }, // unknown keeps
    };

    for (const auto& c : cases)
    {
        auto p = c.make();
        typeText (*p, c.typed);
        EXPECT_DOUBLE_EQ (p->getValue(), c.expected) << c.typed;
    }
}

TEST (ParameterText, OptionsNameTheValue)
{
    // An option maps one value to a name and icon, and getText and getIconName prefer a matching
    // option over the plain number.
    SimpleParameter p ("mode", 0.0, 10.0, 0.0);
    p.addOption (new ParameterOption ("low", "lo", 0.0));
    p.addOption (new ParameterOption ("mid", "", 5.0));
    // This option has no listener and carries id 7 for selection by id, with value 9.
    p.addOption (new ParameterOption ("picked", nullptr, 7, 9.0));

    // The start value 0.0 matches the "low" option, so its name and icon are used.
    EXPECT_EQ (p.getText(), "low");
    EXPECT_EQ (p.getIconName(), "lo");

    // No option matches: the plain value text, and the parameter's own icon.
    p.setValue (nullptr, true, 2.0);
    // 2.0 matches no option, so the number is formatted as for any simple parameter. The icon is
    // empty because the parameter has none of its own.
    EXPECT_EQ (p.getText(), "2.00");
    EXPECT_EQ (p.getIconName(), "");

    // An option chosen by id names the value whatever it is.
    p.setSelectedOptionId (7);
    // The value is still 2.0, but the selected id makes the option's name win over a value match.
    EXPECT_EQ (p.getText(), "picked");

    // A parameter's own icon wins over the option's.
    p.setIconName ("own");
    // 0.0 would match the "lo" option again, so this checks that the own icon takes priority over
    // it.
    p.setValue (nullptr, true, 0.0);
    EXPECT_EQ (p.getIconName(), "own");
}

// An option's name typed in capitals names it in a Turkish locale too, where 'I' lowers to a
// dotless i.
TEST (ParameterText, OptionsTypedInCapitalsInATurkishLocale)
{
    // Outside a Turkish locale the test returns early and passes without checking anything.
    if (! test::runsInTurkishLocale())
        return;

    SimpleParameter p ("type", 0.0, 6.0, 0.0);
    p.addOption (new ParameterOption ("peak", "pk", 0.0));
    p.addOption (new ParameterOption ("high shelf", "hs", 2.0));
    p.addOption (new ParameterOption ("band pass", "bp", 3.0));

    typeText (p, "HIGH SHELF");
    // Capitals must match the lowercase option name even though the locale lowercases 'I'
    // differently.
    EXPECT_EQ (p.getValue(), 2.0);
    typeText (p, "Band Pass");
    EXPECT_EQ (p.getValue(), 3.0);
    typeText (p, juce::String::fromUTF8 ("H\xc4\xb0GH SHELF"));
    // The value stays at 3.0 from the previous step, so this text selected no option.
    EXPECT_EQ (p.getValue(), 3.0) << "a letter past ASCII is no I";
}

TEST (ParameterText, DisplayNameFallsBackToTheName)
{
    SimpleParameter p ("time", 0.0, 1.0, 0.0);
    EXPECT_EQ (p.getDisplayName(), "time");
    // The text converter's name follows the same fallback to the plain name.
    EXPECT_EQ (p.getTextConverter()->nameText (&p), "time");
    p.setDisplayName ("Time");
    EXPECT_EQ (p.getDisplayName(), "Time");
    // Setting a display name leaves the stored name alone, and that name is what XML lookups use.
    EXPECT_EQ (p.getName(), "time");

    // The element tag follows every renaming.
    p.setName ("pitch", true);
    // The tag is the new name followed by "parameter".
    EXPECT_EQ (p.getTagName(), "pitchparameter");
}
