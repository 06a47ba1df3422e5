#include "instrument/AudioFixtures.h"
#include "instrument/engine/Scratcher.h"
#include "instrument/sample/AudioDataPart.h"
#include "instrument/sample/AudioPart.h"
#include "instrument/files/ResourceManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

namespace vesk
{
using namespace vesk::testing;

namespace
{
// What the sample loader must make of a hostile file.
enum class Outcome
{
    finiteWithBadValuesAsZero, // it plays; every sample read is finite, the bad ones read as 0
    refused,                   // no reader opens on it and a client can't load it
};

struct HostileSample
{
    const char* name;
    // Makes the file in the folder and answers the path a state would name.
    std::function<juce::File (const TempFolder&)> make;
    Outcome outcome;
};

// Two channels of a test signal with the value put at every 97th frame of both channels.
juce::AudioBuffer<float> signalWith (float bad)
{
    auto audio = makeSignal (2, 4000);
    for (int i = 0; i < audio.getNumSamples(); i += 97)
        for (int c = 0; c < 2; ++c)
            audio.setSample (c, i, bad);
    return audio;
}

juce::File floatWavWith (const TempFolder& temp, const char* name, float bad)
{
    const auto file = temp.file (name);
    EXPECT_TRUE (writeRawWav (file, signalWith (bad), true));
    return file;
}

// A whole AIFF written by the format's own writer, changed by edit.
juce::File aiffWith (const TempFolder& temp, const char* name, const std::function<void (juce::MemoryBlock&)>& edit)
{
    const auto file = temp.file (name);
    EXPECT_TRUE (writeAudioFile (file, makeSignal (2, 4000)));
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    edit (bytes);
    file.replaceWithData (bytes.getData(), bytes.getSize());
    return file;
}

// Where the sound-data chunk's id starts in an AIFF.
size_t soundDataChunk (const juce::MemoryBlock& bytes)
{
    for (size_t i = 12; i + 4 <= bytes.getSize(); ++i)
        if (std::memcmp (static_cast<const char*> (bytes.getData()) + i, "SSND", 4) == 0)
            return i;
    ADD_FAILURE() << "no sound-data chunk";
    return 0;
}

const HostileSample hostileSamples[] = {
    { "NaN", [] (const TempFolder& t) { return floatWavWith (t, "nan.wav", std::numeric_limits<float>::quiet_NaN()); },
      Outcome::finiteWithBadValuesAsZero },
    { "+Inf", [] (const TempFolder& t) { return floatWavWith (t, "inf.wav", std::numeric_limits<float>::infinity()); },
      Outcome::finiteWithBadValuesAsZero },
    { "-Inf", [] (const TempFolder& t) { return floatWavWith (t, "minf.wav", -std::numeric_limits<float>::infinity()); },
      Outcome::finiteWithBadValuesAsZero },
    { "AIFF cut inside its sound data",
      [] (const TempFolder& t) { return aiffWith (t, "cut.aiff", [] (juce::MemoryBlock& b) { b.setSize (b.getSize() / 2); }); },
      Outcome::refused },
    { "AIFF cut before its sound data",
      [] (const TempFolder& t) { return aiffWith (t, "short.aif", [] (juce::MemoryBlock& b) { b.setSize (soundDataChunk (b)); }); },
      Outcome::refused },
    { "AIFF without a sound-data chunk",
      [] (const TempFolder& t) { return aiffWith (t, "nodata.aiff", [] (juce::MemoryBlock& b) { b.copyFrom ("JUNK", (int) soundDataChunk (b), 4); }); },
      Outcome::refused },
    { "AIFF whose sound data starts past its chunk",
      [] (const TempFolder& t) { return aiffWith (t, "offset.aiff", [] (juce::MemoryBlock& b) {
          const auto at = soundDataChunk (b) + 8;
          const char offset[] = { 0x7f, 0, 0, 0 };
          b.copyFrom (offset, (int) at, 4); }); },
      Outcome::refused },
};

// The file reads whole; the bad frames read as 0 and every other frame as written. The engine's
// window over it holds finite values only.
void expectFiniteWithBadValuesAsZero (const juce::File& file)
{
    auto reader = AudioDataPart::openReader (file);
    ASSERT_NE (reader, nullptr);
    const auto written = signalWith (0.0f);
    juce::AudioBuffer<float> read (2, (int) reader->lengthInSamples);
    ASSERT_EQ (read.getNumSamples(), written.getNumSamples());
    reader->read (&read, 0, read.getNumSamples(), 0, true, true);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < read.getNumSamples(); ++i)
            ASSERT_EQ (read.getSample (c, i), written.getSample (c, i)) << "channel " << c << " frame " << i;

    Scratcher engine;
    engine.prepare (44100.0);
    engine.getStartMarker().setPosition (true, 0.5);
    engine.loadFile (file);
    const auto window = engine.copyWindow();
    ASSERT_GT (window.getNumSamples(), 0);
    for (int c = 0; c < window.getNumChannels(); ++c)
        for (int i = 0; i < window.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (window.getSample (c, i))) << "channel " << c << " index " << i;
}
void expectRefused (const juce::File& file)
{
    EXPECT_EQ (AudioDataPart::openReader (file), nullptr);
    AudioPart client (true);
    EXPECT_FALSE (client.setFile (file, true, true));
    EXPECT_EQ (client.getPart(), nullptr);
}
} // namespace

TEST (HostileSamples, TheLoaderMakesSomethingSoundOfEach)
{
    registerFrameFormats();
    TempFolder temp;

    for (const auto& sample : hostileSamples)
    {
        SCOPED_TRACE (sample.name);
        const auto file = sample.make (temp);

        switch (sample.outcome)
        {
            case Outcome::finiteWithBadValuesAsZero: expectFiniteWithBadValuesAsZero (file); break;
            case Outcome::refused: expectRefused (file); break;
        }
    }
}
} // namespace vesk
