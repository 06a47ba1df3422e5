#pragma once

#include <juce_core/juce_core.h>

// Catches the lines the plug-in writes to JUCE's logger while it lives.
struct LogCatcher : juce::Logger
{
    LogCatcher() { juce::Logger::setCurrentLogger (this); }
    ~LogCatcher() override { juce::Logger::setCurrentLogger (nullptr); }
    void logMessage (const juce::String& message) override { lines.add (message); }
    juce::StringArray lines;
};
