#include "HostedPlugin.h"
#include "HostedState.h"

using hosted_state::instrumentState;

class PluginHosting : public testing::TestWithParam<HostedFormat>
{
};

TEST_P (PluginHosting, DescribesAStereoMidiInstrument)
{
    HostedPlugin host (GetParam());
    ASSERT_TRUE (host.found()) << GetParam().path;

    const auto& d = host.description;
    EXPECT_TRUE (d.isInstrument);
    EXPECT_EQ (d.numInputChannels, 0);
    EXPECT_EQ (d.numOutputChannels, 2);
    EXPECT_EQ (d.manufacturerName, "audioVesk");
    EXPECT_TRUE (d.name == "Quelix" || d.descriptiveName == "Quelix") << d.name << " / " << d.descriptiveName;

    auto instance = host.createInstance();
    ASSERT_NE (instance, nullptr) << host.lastError;
    EXPECT_TRUE (instance->acceptsMidi());
    EXPECT_EQ (instance->getTotalNumInputChannels(), 0);
    EXPECT_EQ (instance->getTotalNumOutputChannels(), 2);
}

TEST_P (PluginHosting, RendersBlocksWithMidi)
{
    HostedPlugin host (GetParam());
    ASSERT_TRUE (host.found());
    auto instance = host.createInstance (44100.0, 256);
    ASSERT_NE (instance, nullptr) << host.lastError;

    instance->prepareToPlay (44100.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    for (int block = 0; block < 20; ++block)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, (block * 7) % 128), block % 256);
        buffer.clear();
        instance->processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
    }
    instance->releaseResources();
}

TEST_P (PluginHosting, StateRoundTripsIntoAFreshInstanceByteForByte)
{
    HostedPlugin host (GetParam());
    ASSERT_TRUE (host.found());

    auto first = host.createInstance();
    ASSERT_NE (first, nullptr) << host.lastError;
    juce::MemoryBlock state;
    first->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    // Restored into a fresh instance (whose own ids differ) and saved with no edit, twice over:
    // the host sees the state it saved, ids included.
    for (int generation = 0; generation < 2; ++generation)
    {
        auto next = host.createInstance();
        ASSERT_NE (next, nullptr) << host.lastError;
        next->setStateInformation (state.getData(), (int) state.getSize());
        juce::MemoryBlock again;
        next->getStateInformation (again);
        ASSERT_EQ (again, state) << "generation " << generation << ":\n"
                                 << instrumentState (again)->toString() << "\nsaved:\n" << instrumentState (state)->toString();
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, PluginHosting, testing::ValuesIn (hostedFormats()), hostedFormatName);
