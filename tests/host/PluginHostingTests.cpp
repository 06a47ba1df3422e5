/*
 * Checks, for each hosted format, that the built plug-in describes itself as a stereo MIDI
 * instrument with no inputs, renders blocks that carry controller 1 events to finite samples, and
 * gives back a restored state unchanged. The state tests work through hosted_state:
 * instrumentState pulls the instrument's XML out of a saved block, withInstrumentState puts edited
 * XML back into it, and pluginBlock gives the plug-in's own bytes. Each test makes its own
 * HostedPlugin and fresh instances, so the tests share no state.
 */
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
    // The name is accepted in either field; on failure the message shows both fields.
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
        // Controller values step by 7 and wrap at 128, so block 19 sends 133 % 128 = 5. The offset
        // block % 256 stays inside the 256-sample buffer because block never passes 19.
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, (block * 7) % 128), block % 256);
        // Cleared so that each block starts from silence rather than from the previous block's
        // output.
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
    // An empty state would make the byte comparison below pass with nothing tested.
    ASSERT_GT (state.getSize(), 0u);

    // Restored into a fresh instance (whose own ids differ) and saved with no edit, twice over:
    // the host sees the state it saved, ids included.
    for (int generation = 0; generation < 2; ++generation)
    {
        auto next = host.createInstance();
        ASSERT_NE (next, nullptr) << host.lastError;
        // Each generation restores the first instance's state. The ASSERT_EQ below makes that the
        // same bytes as the previous generation's save.
        next->setStateInformation (state.getData(), (int) state.getSize());
        juce::MemoryBlock again;
        next->getStateInformation (again);
        ASSERT_EQ (again, state) << "generation " << generation << ":\n"
                                 << instrumentState (again)->toString() << "\nsaved:\n" << instrumentState (state)->toString();
    }
}

// Text past ASCII (a preset's name) comes back the same and is written as UTF-8, in the bytes it
// was read in, not as character references three times as long.
TEST_P (PluginHosting, TextPastAsciiRoundTripsAsUtf8)
{
    HostedPlugin host (GetParam());
    ASSERT_TRUE (host.found());
    auto first = host.createInstance();
    ASSERT_NE (first, nullptr) << host.lastError;
    juce::MemoryBlock saved;
    first->getStateInformation (saved);
    auto state = instrumentState (saved);
    ASSERT_NE (state, nullptr);
    const auto presetIn = [] (juce::XmlElement& s) -> juce::XmlElement*
    {
        for (auto* child : s.getChildIterator())
            if (auto* p = child->getChildByName ("preset"))
                return p;
        return nullptr;
    };
    auto* preset = presetIn (*state);
    ASSERT_NE (preset, nullptr) << state->toString();
    // Given as UTF-8 bytes, so the expected text does not depend on how the source file is read.
    const juce::String name (juce::CharPointer_UTF8 ("Kl\xc3\xa4nge \xe2\x82\xac \xf0\x9f\x8e\xb5"));
    preset->setAttribute ("name", name);
    const auto restored = hosted_state::withInstrumentState (saved, *state);

    auto next = host.createInstance();
    ASSERT_NE (next, nullptr) << host.lastError;
    next->setStateInformation (restored.getData(), (int) restored.getSize());
    juce::MemoryBlock again;
    next->getStateInformation (again);
    const auto block = hosted_state::pluginBlock (again);
    // Searches the raw bytes for the name's UTF-8 form. A character-reference encoding of the same
    // text would not match.
    EXPECT_NE (std::string ((const char*) block.getData(), block.getSize()).find (name.toStdString()), std::string::npos)
        << "the name is not in the state as UTF-8";
    const auto read = instrumentState (again);
    ASSERT_NE (read, nullptr);
    ASSERT_NE (presetIn (*read), nullptr);
    // The name must also read back as the same string, not only appear in the bytes.
    EXPECT_EQ (presetIn (*read)->getStringAttribute ("name"), name);
}

// hostedFormatName gives each format's instantiation its readable test name.
INSTANTIATE_TEST_SUITE_P (Formats, PluginHosting, testing::ValuesIn (hostedFormats()), hostedFormatName);
