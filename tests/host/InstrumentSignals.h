#pragma once

#include "ReferenceScratcher.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_cryptography/juce_cryptography.h>

// Test signals for the hosted instrument: samples written as files, controller sweeps played
// through an instance or through the reference model, and their comparison.
namespace instrument_signals
{
using Sample = std::vector<std::vector<float>>;

// A stereo test signal whose two channels differ, so a swap of the outputs shows. variant
// changes the tones.
inline Sample makeSample (int frames, int variant = 0)
{
    Sample s (2, std::vector<float> ((size_t) frames));
    const double base = 220.0 + 97.0 * variant;
    for (int i = 0; i < frames; ++i)
    {
        const double t = i / 44100.0;
        s[0][(size_t) i] = (float) (0.5 * std::sin (2.0 * M_PI * base * t) + 0.25 * std::sin (2.0 * M_PI * 1375.3 * t));
        s[1][(size_t) i] = (float) (0.45 * std::sin (2.0 * M_PI * base * 1.5 * t + 0.7) + 0.2 * std::sin (2.0 * M_PI * 2900.0 * t));
    }
    return s;
}

// Writes the sample as a 32-bit float WAV file, so it reads back exactly.
inline void writeWav (const juce::File& file, const Sample& sample)
{
    file.deleteFile();
    auto stream = file.createOutputStream();
    ASSERT_NE (stream, nullptr) << file.getFullPathName();

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), 44100.0, (unsigned int) sample.size(), 32, {}, 0));
    ASSERT_NE (writer, nullptr);
    stream.release(); // the writer owns it now

    std::vector<const float*> channels;
    for (auto& c : sample)
        channels.push_back (c.data());
    ASSERT_TRUE (writer->writeFromFloatArrays (channels.data(), (int) channels.size(), (int) sample.front().size()));
}

inline juce::String md5Of (const juce::File& file) { return juce::MD5 (file).toHexString(); }

// One host block: its length and the controller 1 value sent at its first sample (-1: none).
// JUCE's VST3 host moves controllers to the start of their block, so every event starts a
// block and both formats see the same timing.
struct Step
{
    int frames;
    int controller;
};

// Back and forth over the whole range, 0 and 127 included, in blocks of uneven lengths, with
// some blocks that leave the controller where it is.
inline std::vector<Step> controllerSweep()
{
    const int lengths[] = { 64, 200, 512, 37, 300, 128 };
    std::vector<Step> steps;
    for (int i = 0; i < 180; ++i)
    {
        const int value = juce::roundToInt (63.5 - 63.5 * std::cos (2.0 * M_PI * i / 45.0));
        steps.push_back ({ lengths[i % 6], i % 7 == 6 ? -1 : value });
    }
    return steps;
}

struct Output
{
    std::vector<float> first, second;
};

inline Output render (juce::AudioPluginInstance& instance, const std::vector<Step>& steps)
{
    Output out;
    juce::AudioBuffer<float> buffer (2, 512);
    for (const auto& step : steps)
    {
        juce::MidiBuffer midi;
        if (step.controller >= 0)
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, step.controller), 0);
        buffer.setSize (2, step.frames, false, false, true);
        buffer.clear();
        instance.processBlock (buffer, midi);
        out.first.insert (out.first.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + step.frames);
        out.second.insert (out.second.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + step.frames);
    }
    return out;
}

inline Output renderReference (const Sample& sample, const ReferenceScratcher::Settings& settings, const std::vector<Step>& steps)
{
    ReferenceScratcher reference (sample, settings);
    Output out;
    for (const auto& step : steps)
    {
        if (step.controller >= 0)
            reference.setController (step.controller);
        std::vector<float> first ((size_t) step.frames), second ((size_t) step.frames);
        reference.render (step.frames, first.data(), second.data());
        out.first.insert (out.first.end(), first.begin(), first.end());
        out.second.insert (out.second.end(), second.begin(), second.end());
    }
    return out;
}

inline float peak (const Output& o)
{
    float p = 0.0f;
    for (auto* c : { &o.first, &o.second })
        for (auto v : *c)
            p = std::max (p, std::abs (v));
    return p;
}

// Fails at the first sample where the two differ by more than tolerance.
inline void expectSameOutput (const Output& actual, const Output& expected, float tolerance)
{
    ASSERT_EQ (actual.first.size(), expected.first.size());
    for (size_t i = 0; i < actual.first.size(); ++i)
    {
        ASSERT_NEAR (actual.first[i], expected.first[i], tolerance) << "first output, frame " << i;
        ASSERT_NEAR (actual.second[i], expected.second[i], tolerance) << "second output, frame " << i;
    }
}

inline juce::MemoryBlock saveOf (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock saved;
    instance.getStateInformation (saved);
    return saved;
}

} // namespace instrument_signals
