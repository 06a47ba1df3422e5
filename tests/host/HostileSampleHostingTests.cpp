// Samples whose reading ended the host that restored a state naming them: a chained Ogg Vorbis
// file whose later part has fewer channels (the overview's scan read past the decoder's channels),
// WAV and AIFF files of more than 256 channels (the peak cache's writer aborted), and frames wider
// than 5,760 bytes (the reader read nothing, for ever, under the host's state lock). States naming
// each are restored in turn into one instance of each format (each is refused), which then plays a
// good sample named by the next state; the stand-alone program starts and ends with the chained
// file saved.
#include "HostedPlugin.h"
#include "HostedState.h"
#include "InstrumentSignals.h"
#include "StandaloneProgram.h"

#include "tests/frame/TemporaryHome.h"
#include "tests/support/HostileAudio.h"
#include "tests/support/HostileXml.h"
#include "tests/support/WantSkips.h"
#include "tests/support/WindowSystem.h"

namespace
{
using namespace instrument_signals;

class HostileSampleHosting : public testing::TestWithParam<HostedFormat>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (folder.createDirectory());
        const auto chain = hostile_audio::oggChain ({ 2, 1 }, 20000);
        ASSERT_TRUE (chained.replaceWithData (chain.getData(), chain.getSize()));
        ASSERT_TRUE (hostile_audio::write (folder.getChildFile ("wide.wav"), hostile_audio::wav (257, 64, 16)));
        ASSERT_TRUE (hostile_audio::write (folder.getChildFile ("wide.aiff"), hostile_audio::aiff (300, 64, 16)));
        ASSERT_TRUE (hostile_audio::write (folder.getChildFile ("frames.wav"), hostile_audio::wav (3000, 8, 16)));
        ASSERT_TRUE (hostile_audio::write (folder.getChildFile ("floats.wav"), hostile_audio::wav (1441, 8, 32, true)));

        writeWav (good, makeSample (44100));
    }

    void TearDown() override { folder.deleteRecursively(); }

    // A fresh instance's state of this format, naming the file.
    juce::MemoryBlock stateNaming (HostedPlugin& host, const juce::File& file)
    {
        auto fresh = host.createInstance();
        if (fresh == nullptr)
            return {};
        juce::MemoryBlock saved;
        fresh->getStateInformation (saved);
        auto xml = hosted_state::instrumentState (saved);
        if (xml == nullptr)
            return {};
        hosted_state::setEngine (*xml, { file, md5Of (file), engine.startPosition, engine.timeSeconds, engine.speed });
        return hosted_state::withInstrumentState (saved, *xml);
    }

    const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getChildFile ("quelix-hostile-" + juce::Uuid().toString());
    const juce::File chained = folder.getChildFile ("take.ogg");
    const juce::File good = folder.getChildFile ("good.wav");
    const hosted_state::EngineSettings engine { {}, {}, 0.375, 0.25, 0.9921875 };
};
} // namespace

TEST_P (HostileSampleHosting, RestoresOfStatesNamingThemEndAndTheInstancePlaysOn)
{
    HostedPlugin host (GetParam());
    ASSERT_TRUE (host.found()) << GetParam().path;
    auto instance = host.createInstance (44100.0, 512);
    ASSERT_NE (instance, nullptr) << host.lastError;

    // Each is refused, and plays nothing.
    const auto steps = controllerSweep();
    for (const auto* name : { "take.ogg", "wide.wav", "wide.aiff", "frames.wav", "floats.wav" })
    {
        SCOPED_TRACE (name);
        const auto state = stateNaming (host, folder.getChildFile (name));
        ASSERT_FALSE (state.isEmpty());
        instance->setStateInformation (state.getData(), (int) state.getSize());
        instance->prepareToPlay (44100.0, 512);
        EXPECT_EQ (peak (render (*instance, steps)), 0.0f);
    }

    // The same instance plays the next sample named (its scratching goes on from where the
    // sweeps left it, so its output is not the reference's of a fresh instance).
    const auto state = stateNaming (host, good);
    instance->setStateInformation (state.getData(), (int) state.getSize());
    instance->prepareToPlay (44100.0, 512);
    const auto played = render (*instance, steps);
    EXPECT_GT (peak (played), 0.05f);
    EXPECT_LT (peak (played), 4.0f);
}

INSTANTIATE_TEST_SUITE_P (Formats, HostileSampleHosting, testing::ValuesIn (hostedFormats()), hostedFormatName);

// The stand-alone program, whose every start ended before its window while its saved state named
// the chained file, starts, shows its window and ends cleanly.
TEST_F (HostileSampleHosting, StandaloneStartsWithASavedStateNamingAChainedOggFile)
{
    if (! vesk::test::hasDisplay())
        QUELIX_SKIP_WITHOUT_DISPLAY() << "the program needs a display";

    HostedPlugin host (hostedFormats().front());
    ASSERT_TRUE (host.found());
    const auto xml = hosted_state::instrumentState (stateNaming (host, chained));
    ASSERT_NE (xml, nullptr);
    juce::MemoryBlock filterState;
    juce::AudioProcessor::copyXmlToBinary (*xml, filterState);

    TemporaryHome home;
    const auto settings = home.getFolder().getChildFile (".config/Quelix.settings");
    ASSERT_TRUE (settings.getParentDirectory().createDirectory());
    ASSERT_TRUE (settings.replaceWithText (hostile_xml::xmlSettings ("filterState", filterState.toBase64Encoding())));

    EXPECT_EQ (startAndClose(), juce::String());
}
