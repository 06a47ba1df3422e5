// The built plug-in's sample over a long session in a host: a host restoring states naming one
// sample after another into one instance, far more than the process may hold files open.
#include "HostedPlugin.h"
#include "HostedState.h"
#include "InstrumentSignals.h"

#include "tests/support/OpenFiles.h"
#include "tests/support/StderrCatcher.h"

namespace
{
using namespace instrument_signals;

class SampleFileHosting : public testing::TestWithParam<HostedFormat>
{
protected:
    void SetUp() override
    {
        host = std::make_unique<HostedPlugin> (GetParam());
        ASSERT_TRUE (host->found()) << GetParam().path;
        ASSERT_TRUE (folder.createDirectory());

        auto fresh = host->createInstance();
        ASSERT_NE (fresh, nullptr) << host->lastError;
        fresh->getStateInformation (freshState);
        ASSERT_NE (hosted_state::instrumentState (freshState), nullptr);
    }

    void TearDown() override { folder.deleteRecursively(); }

    // A fresh instance's state naming the file, its marker in the middle.
    juce::MemoryBlock stateNaming (const juce::File& file) const
    {
        auto xml = hosted_state::instrumentState (freshState);
        hosted_state::setEngine (*xml, { file, md5Of (file), settings.startPosition, settings.timeSeconds, settings.speed });
        return hosted_state::withInstrumentState (freshState, *xml);
    }

    std::unique_ptr<juce::AudioPluginInstance> instanceWith (const juce::MemoryBlock& state)
    {
        auto instance = host->createInstance (44100.0, 512);
        if (instance != nullptr)
        {
            instance->setStateInformation (state.getData(), (int) state.getSize());
            instance->prepareToPlay (44100.0, 512);
        }
        return instance;
    }

    // The sample's path in the engine element a restore reads.
    static juce::String pathNamedIn (const juce::MemoryBlock& saved)
    {
        if (auto state = hosted_state::instrumentState (saved))
            for (auto* engine : hosted_state::engineElements (*state))
                if (auto* loop = engine->getChildByName ("audioloop"))
                    if (auto* client = loop->getChildByName ("audiodataclient"))
                        return client->getStringAttribute ("path");
        return {};
    }

    const ReferenceScratcher::Settings settings { 0.5, 0.25, 0.9921875, 44100.0 };
    std::unique_ptr<HostedPlugin> host;
    const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getChildFile ("quelix-sample-files-" + juce::Uuid().toString());
    juce::MemoryBlock freshState;
};
} // namespace

// 400 samples restored in turn into one instance under a limit of 256 open files: each is taken
// and plays, none is refused, and the process holds no more files open at the end than before
// the first.
TEST_P (SampleFileHosting, TakesMoreSamplesInTurnThanTheProcessMayHoldOpen)
{
    constexpr int numSamples = 400;
    juce::Array<juce::File> files;
    for (int i = 0; i < numSamples; ++i)
    {
        files.add (folder.getChildFile ("take" + juce::String (i) + ".wav"));
        writeWav (files.getLast(), makeSample (22050, i % 5));
    }

    auto instance = host->createInstance (44100.0, 512);
    ASSERT_NE (instance, nullptr) << host->lastError;
    instance->prepareToPlay (44100.0, 512);
    const auto steps = controllerSweep();

    const StderrCatcher log;
    const vesk::test::OpenFileLimit limit (256);
    ASSERT_TRUE (limit.isLowered());
    const int openBefore = vesk::test::countOpenFiles();
    for (int i = 0; i < numSamples; ++i)
    {
        SCOPED_TRACE (files[i].getFileName().toStdString());
        const auto state = stateNaming (files[i]);
        instance->setStateInformation (state.getData(), (int) state.getSize());
        ASSERT_EQ (pathNamedIn (saveOf (*instance)), files[i].getFullPathName());
        if (i % 50 == 0 || i == numSamples - 1)
        {
            ASSERT_GT (peak (render (*instance, steps)), 0.05f);
        }
    }

    // The last sample's overview and digest are read on threads of their own, which close the
    // file as they end.
    const auto end = juce::Time::getMillisecondCounter() + 10000;
    while (vesk::test::countOpenFiles() > openBefore && juce::Time::getMillisecondCounter() < end)
        juce::Thread::sleep (10);
    EXPECT_LE (vesk::test::countOpenFiles(), openBefore);
    EXPECT_FALSE (log.text().contains ("ignored")) << log.text();
}

INSTANTIATE_TEST_SUITE_P (Formats, SampleFileHosting, testing::ValuesIn (hostedFormats()), hostedFormatName);
