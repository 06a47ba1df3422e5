#pragma once

#include "HostedPlugin.h"

#include "tests/support/HostDisplayRecorder.h"

#include <algorithm>

// An edit in the editor reaches the host as each format carries a change of state: VST3 as the
// component handler's setDirty, which JUCE's host reports as a change that is not a parameter;
// VST2 as audioMasterUpdateDisplay, which JUCE's host reports as changed program and parameter
// information (the only "look again" VST 2.4 can tell a host).
inline bool reportsStateChange (const HostedFormat& format, const juce::AudioProcessorListener::ChangeDetails& details)
{
    if (juce::String (format.name) == "VST3")
        return details.nonParameterStateChanged;
    return details.programChanged && details.parameterInfoChanged;
}

// What the host hears of an instance; stateChanges() counts the reports of a change of state.
struct HostEars : HostDisplayRecorder
{
    HostEars (juce::AudioPluginInstance& i, const HostedFormat& f) : instance (i), format (f) { instance.addListener (this); }
    ~HostEars() override { instance.removeListener (this); }

    long stateChanges() const
    {
        return std::count_if (changes.begin(), changes.end(), [this] (const auto& details) { return reportsStateChange (format, details); });
    }

    juce::AudioPluginInstance& instance;
    HostedFormat format;
};
