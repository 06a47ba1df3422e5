// A sample whose metadata would crash a reader that took it apart (iXML and axml chunks nested
// 200,000 deep), named by a state that each format restores and by the stand-alone program's
// saved state: the sample loads and plays, and the program starts.
#include "HostedPlugin.h"
#include "HostedState.h"
#include "InstrumentSignals.h"
#include "StandaloneProgram.h"

#include "tests/frame/TemporaryHome.h"
#include "tests/support/HostileXml.h"
#include "tests/support/WantSkips.h"
#include "tests/support/WindowSystem.h"

namespace
{
using namespace instrument_signals;

// Appends the chunks to the WAV file and mends the size of the whole.
void appendChunks (const juce::File& file, const std::vector<std::pair<const char*, std::string>>& chunks)
{
    // The whole file is read and rewritten, and the chunks go after the existing ones, so the
    // audio written by writeWav stays where it was.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    for (const auto& [id, data] : chunks)
    {
        // RIFF sizes are little-endian, so the count is swapped only on a big-endian machine; it
        // leaves out the pad byte added below.
        const auto size = juce::ByteOrder::swapIfBigEndian ((juce::uint32) data.size());
        bytes.append (id, 4);
        bytes.append (&size, 4);
        bytes.append (data.data(), data.size());
        // Chunks start on even offsets, so an odd length gets one zero byte, the terminator of the
        // empty literal. Here nested() gives 600,000 bytes, so no pad is added.
        if (data.size() % 2 != 0)
            bytes.append ("", 1);
    }
    // The RIFF size at offset 4 counts everything after its own 8 bytes of id and size, so each
    // chunk raises it by 8 plus its length and pad.
    const auto riffSize = juce::ByteOrder::swapIfBigEndian ((juce::uint32) (bytes.getSize() - 8));
    bytes.copyFrom (&riffSize, 4, 4);
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
}

std::string nested (int depth)
{
    // Only opening tags, three bytes each and none closed: a depth of 200,000 gives 600,000 bytes.
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<a>";
    return text;
}

class SampleMetadataHosting : public testing::TestWithParam<HostedFormat>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (folder.createDirectory());
        sample = makeSample (44100);
        writeWav (sampleFile, sample);
        // Appended before the digest on the next line is taken, so the md5 is of the file as it
        // will be restored, metadata included.
        appendChunks (sampleFile, { { "iXML", nested (200000) }, { "axml", nested (200000) } });
        // The order is start position, time in seconds and speed, as the reference render below
        // reads them back.
        engine = { sampleFile, md5Of (sampleFile), 0.375, 0.25, 0.9921875 };
    }

    void TearDown() override { folder.deleteRecursively(); }

    // A fresh instance's state of this format, naming the sample.
    juce::MemoryBlock stateNamingTheSample (HostedPlugin& host)
    {
        auto fresh = host.createInstance();
        // An empty block on any failure, which the tests assert against.
        if (fresh == nullptr)
            return {};
        juce::MemoryBlock saved;
        fresh->getStateInformation (saved);
        // Starting from the format's own saved state keeps its wrapping, so setStateInformation
        // reads it as it would any state of that format.
        auto xml = hosted_state::instrumentState (saved);
        if (xml == nullptr)
            return {};
        hosted_state::setEngine (*xml, engine);
        return hosted_state::withInstrumentState (saved, *xml);
    }

    const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getChildFile ("quelix-metadata-" + juce::Uuid().toString());
    const juce::File sampleFile = folder.getChildFile ("tagged.wav");
    Sample sample;
    hosted_state::EngineSettings engine;
};
} // namespace

TEST_P (SampleMetadataHosting, RestoredSamplePlaysLikeTheReference)
{
    HostedPlugin host (GetParam());
    ASSERT_TRUE (host.found()) << GetParam().path;
    const auto state = stateNamingTheSample (host);
    ASSERT_FALSE (state.isEmpty());

    auto instance = host.createInstance (44100.0, 512);
    ASSERT_NE (instance, nullptr) << host.lastError;
    instance->setStateInformation (state.getData(), (int) state.getSize());
    instance->prepareToPlay (44100.0, 512);

    const auto steps = controllerSweep();
    // The reference is rendered from the sample in memory, so a match shows the appended chunks
    // changed nothing the instance plays.
    const auto expected = renderReference (sample, { engine.startPosition, engine.timeSeconds, engine.speed, 44100.0 }, steps);
    ASSERT_GT (peak (expected), 0.05f);
    expectSameOutput (render (*instance, steps), expected, 1.0e-4f);
}

INSTANTIATE_TEST_SUITE_P (Formats, SampleMetadataHosting, testing::ValuesIn (hostedFormats()), hostedFormatName);

// The stand-alone program whose saved state names the sample starts, shows its window and ends
// cleanly, and saves the sample's name again.
TEST_F (SampleMetadataHosting, StandaloneStartsWithASavedStateNamingTheSample)
{
    if (! vesk::test::hasDisplay())
        QUELIX_SKIP_WITHOUT_DISPLAY() << "the program needs a display";

    // Only the instrument XML inside this format's state is kept, so any format that loads serves.
    HostedPlugin host (hostedFormats().front());
    ASSERT_TRUE (host.found());
    const auto saved = stateNamingTheSample (host);
    const auto xml = hosted_state::instrumentState (saved);
    ASSERT_NE (xml, nullptr);
    juce::MemoryBlock filterState;
    // Stored in JUCE's binary form of XML and then base64, the same form decoded from the settings
    // after the run below.
    juce::AudioProcessor::copyXmlToBinary (*xml, filterState);

    TemporaryHome home;
    const auto settings = home.getFolder().getChildFile (".config/Quelix.settings");
    ASSERT_TRUE (settings.getParentDirectory().createDirectory());
    ASSERT_TRUE (settings.replaceWithText (hostile_xml::xmlSettings ("filterState", filterState.toBase64Encoding())));

    EXPECT_EQ (startAndClose(), juce::String());

    // Read after the program has ended, so it holds what the program saved on closing; the
    // sample's full path in it shows the restored engine kept its file.
    const auto after = juce::parseXML (settings);
    ASSERT_NE (after, nullptr) << settings.loadFileAsString();
    const auto* value = after->getChildByAttribute ("name", "filterState");
    ASSERT_NE (value, nullptr);
    juce::MemoryBlock block;
    ASSERT_TRUE (block.fromBase64Encoding (value->getStringAttribute ("val")));
    const auto restored = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    ASSERT_NE (restored, nullptr);
    EXPECT_TRUE (restored->toString().contains (sampleFile.getFullPathName()));
}
