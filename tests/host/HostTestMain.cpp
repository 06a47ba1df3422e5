#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "tests/support/WindowSystem.h"

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    vesk::test::prepareWindowSystem();
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
