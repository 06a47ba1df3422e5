// The engine's sample over a long session: samples loaded one after another.
#include <gtest/gtest.h>

#include "instrument/AudioFixtures.h"
#include "instrument/engine/Scratcher.h"
#include "instrument/files/ResourceManager.h"
#include "instrument/sample/AudioDataOverviewImage.h"
#include "instrument/sample/AudioDataPart.h"
#include "tests/support/LogCatcher.h"
#include "tests/support/OpenFiles.h"

namespace vesk
{
using namespace vesk::testing;

namespace
{
struct ScratcherSampleFileTest : ::testing::Test
{
    void SetUp() override { registerFrameFormats(); }

    void TearDown() override
    {
        // Every engine is gone: so is what their samples held.
        EXPECT_EQ (ResourceManager::getInstanceWithoutCreating(), nullptr);
    }

    TempFolder temp;
};
} // namespace

// A person auditions sample after sample in one instance, far more than the process may hold
// files open: none is refused, the process holds no more files open at the end than before the
// first, and a sample no longer used is gone (its overview and memory with it).
TEST_F (ScratcherSampleFileTest, TakesMoreSamplesInTurnThanTheProcessMayHoldOpenRefusingNone)
{
    constexpr int numSamples = 400;
    juce::Array<juce::File> files;
    for (int i = 0; i < numSamples; ++i)
    {
        files.add (temp.file ("take" + juce::String (i) + ".wav"));
        ASSERT_TRUE (writeAudioFile (files.getLast(), makeSignal (2, 2000 + i)));
    }

    LogCatcher log;
    Scratcher engine;
    engine.prepare (44100.0);
    const test::OpenFileLimit limit (256);
    ASSERT_TRUE (limit.isLowered());

    const int openBefore = test::countOpenFiles();
    int stillThere = 0;
    juce::WeakReference<AudioDataPart> previous;
    for (int i = 0; i < numSamples; ++i)
    {
        SCOPED_TRACE (files[i].getFileName().toStdString());
        engine.loadFile (files[i]);
        auto* part = engine.getPart().getPart();
        ASSERT_NE (part, nullptr);
        ASSERT_EQ (part->getPath(), files[i]);
        ASSERT_EQ (part->getLength(), 2000.0 + i);
        ASSERT_TRUE (waitForOverview (*part->getOverview()));
        ASSERT_GT (engine.copyWindow().getMagnitude (0, engine.copyWindow().getNumSamples()), 0.1f);

        stillThere += previous.get() != nullptr ? 1 : 0;
        previous = part;
    }

    // The sample in use holds no file either, once its overview and digest are read.
    EXPECT_EQ (digestOf (engine.getPart()).length(), 32);
    EXPECT_EQ (stillThere, 0);
    EXPECT_LE (test::countOpenFiles(), openBefore);
    EXPECT_EQ (ResourceManager::getInstanceWithoutCreating()->getNumResources(), 1);
    EXPECT_TRUE (log.lines.isEmpty()) << log.lines.joinIntoString ("\n");
}
} // namespace vesk
