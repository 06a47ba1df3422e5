#pragma once

namespace vesk::test
{
// Runs the calling test in a Turkish locale (tr_TR.UTF-8), set as a host built on GTK or Qt sets
// the user's: with setlocale (LC_ALL, "") at its start. The locale is made for the tests with
// localedef (once, in the test output folder) and named through LOCPATH, so the machine needs no
// locale of its own; the rest of the suite keeps its locale, as the test runs in a process of its
// own.
//
// Called first in a test:
//     if (! test::runsInTurkishLocale())
//         return;
// In the test's own process it starts this program again for this test alone, in the Turkish
// locale, waits for it and fails where it failed (its output goes to the log), then answers false.
// In the process it started it sets the locale, checks that JUCE's case functions follow it
// ('i' upper-cases to U+0130, 'I' lower-cases to U+0131) and answers true, so that the rest of the
// test runs there.
bool runsInTurkishLocale();
} // namespace vesk::test
