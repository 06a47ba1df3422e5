#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "tests/support/WindowSystem.h"

// Runs every test on a thread that JUCE treats as the message thread, with JUCE initialised
// for the whole run (as a host would have it).
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    vesk::test::prepareWindowSystem();
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
