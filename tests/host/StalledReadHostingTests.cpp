#include "InstrumentSignals.h"
#include "StalledReadHost.h"

#include "tests/support/SpawnedProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>

using vesk::test::SpawnedProcess;

namespace
{
class StalledRead : public testing::TestWithParam<std::string>
{
protected:
    void TearDown() override { folder.deleteRecursively(); }

    const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getChildFile ("quelix-stalled-" + juce::Uuid().toString());
};

// A sample on a share that stops answering: the overview's reads of the middle of the file stall
// inside the read call (the header and the window the engine plays answer). The host removes the
// instance and shuts its JUCE down, which unloads the plug-in, while those reads still wait;
// neither waits for them. When the share answers again, the thread that was reading returns
// into the plug-in's code, which stays mapped for it, finds it was asked to stop and ends; the
// host goes on and ends cleanly.
TEST_P (StalledRead, NeitherRemovingTheInstanceNorUnloadingThePluginWaitsForIt)
{
    ASSERT_TRUE (folder.getChildFile ("home").createDirectory());
    const auto sample = folder.getChildFile ("share.wav");
    instrument_signals::writeWav (sample, instrument_signals::makeSample (441000));
    const auto release = folder.getChildFile ("release");
    const auto size = sample.getSize();

    juce::String sanitizerOptions (std::getenv ("ASAN_OPTIONS"));
    // The sanitizer's run-time then need not come first: the preloaded library does.
    sanitizerOptions << (sanitizerOptions.isEmpty() ? "" : ":") << "verify_asan_link_order=0";

    SpawnedProcess host;
    ASSERT_TRUE (host.start (stalled_read_host::command (GetParam(), sample.getFullPathName().toStdString()),
                             { "LD_PRELOAD=" QUELIX_STALLING_READS,
                               "QUELIX_STALL_FILE=" + sample.getFullPathName().toStdString(),
                               "QUELIX_STALL_FROM=" + std::to_string (size * 6 / 10),
                               "QUELIX_STALL_TO=" + std::to_string (size * 9 / 10),
                               "QUELIX_STALL_RELEASE=" + release.getFullPathName().toStdString(),
                               "HOME=" + folder.getChildFile ("home").getFullPathName().toStdString(),
                               "ASAN_OPTIONS=" + sanitizerOptions.toStdString() }));

    ASSERT_TRUE (host.waitForOutput ("stalled", 120000)) << host.describeEnd() << "\n" << host.output();
    // Far longer than the short bound for which they wait on a thread that was asked to stop: a
    // host that waited for the read would still be waiting then.
    const bool unloaded = host.waitForOutput ("unloaded", 30000);
    ASSERT_TRUE (release.create());
    ASSERT_TRUE (host.endWithin (120000)) << "the host hung once the reads went on; its stacks are above\n" << host.output();

    std::cout << host.output();
    EXPECT_TRUE (unloaded) << "removing the instance or unloading the plug-in waited for the stalled read";
    EXPECT_NE (host.output().find ("destroyed in"), std::string::npos);
    EXPECT_EQ (host.output().find ("reads stalled meanwhile: no"), std::string::npos);
    // The thread that was reading returns into the plug-in's code.
    EXPECT_NE (host.output().find ("code still mapped: yes"), std::string::npos);
    EXPECT_EQ (host.describeEnd(), "exit code 0");
    EXPECT_NE (host.output().find ("threads ended"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P (Formats, StalledRead, testing::Values ("VST3", "VST2"),
                          [] (const auto& info) { return info.param; });
} // namespace
