#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <pluginterfaces/vst2.x/aeffectx.h>

#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>
#undef JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY

// The format's own object behind a hosted instance: the VST2 effect or the VST3 component.
struct FormatObjects : juce::ExtensionsVisitor
{
    explicit FormatObjects (juce::AudioPluginInstance& instance) { instance.getExtensions (*this); }

    void visitVSTClient (const VSTClient& client) override { effect = client.getAEffectPtr(); }
    void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }

    AEffect* effect = nullptr;
    Steinberg::Vst::IComponent* component = nullptr;
};
