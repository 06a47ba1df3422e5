/*
 * Finds the built plug-in in each format JUCE can host and creates instances of it for
 * parameterised tests. hostedFormats pairs each format's factory with the built file's path;
 * HostedPlugin asks that format for the types in the file, keeps the first description, and
 * creates instances from it, recording each attempt's error text.
 */
#pragma once

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

// Loads the built plug-in through JUCE's hosting code, in the format a test names.
struct HostedFormat
{
    const char* name;
    std::function<std::unique_ptr<juce::AudioPluginFormat>()> create;
    juce::String path;
};

// Lets gtest print a parameter by its format name instead of its raw bytes.
inline void PrintTo (const HostedFormat& f, std::ostream* os) { *os << f.name; }

inline std::vector<HostedFormat> hostedFormats()
{
    return {
        { "VST3", [] { return std::make_unique<juce::VST3PluginFormat>(); }, QUELIX_VST3_BUNDLE },
        { "VST2", [] { return std::make_unique<juce::VSTPluginFormat>(); }, QUELIX_VST2_LIBRARY },
    };
}

// The hosted format of that name ("VST3", "VST2"); none when there is no such format.
inline std::optional<HostedFormat> hostedFormatNamed (const std::string& name)
{
    for (auto& f : hostedFormats())
        if (name == f.name)
            return f;
    return std::nullopt;
}

// Names each instantiation by its format, so test names end in VST3 or VST2.
inline std::string hostedFormatName (const testing::TestParamInfo<HostedFormat>& info)
{
    return info.param.name;
}

class HostedPlugin
{
public:
    explicit HostedPlugin (const HostedFormat& f) : format (f.create())
    {
        juce::OwnedArray<juce::PluginDescription> found;
        format->findAllTypesForFile (found, juce::File (f.path).getFullPathName());
        if (found.isEmpty())
            return;
        // Only the first type is kept; when none is found, description stays empty and found()
        // answers false.
        description = *found[0];
    }

    bool found() const { return description.fileOrIdentifier.isNotEmpty(); }

    std::unique_ptr<juce::AudioPluginInstance> createInstance (double rate = 48000.0, int block = 512)
    {
        juce::String error;
        auto instance = format->createInstanceFromDescription (description, rate, block, error);
        // Overwritten by every call, so it always describes the latest attempt.
        lastError = error;
        return instance;
    }

    std::unique_ptr<juce::AudioPluginFormat> format;
    juce::PluginDescription description;
    juce::String lastError;
};
