#include "QuittingHost.h"

#include "tests/support/SpawnedProcess.h"
#include "tests/support/WantSkips.h"
#include "tests/support/WindowSystem.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <tuple>

using vesk::test::SpawnedProcess;

namespace
{
// Runs the quitting host of the test program's own (QuittingHost.h) until it ends: once what is
// named is open, the closing and deletion that follow end (one that waits on a loop nobody runs
// never does; the host's stacks are then written to the log), without a crash; nothing of the
// editor's is left on the screen once it is closed, nothing of the instance's once it is deleted;
// then the other instance is deleted and the host ends.
void expectTheHostToEndCleanly (const std::vector<std::string>& command)
{
    juce::TemporaryFile home;
    ASSERT_TRUE (home.getFile().createDirectory());

    SpawnedProcess host;
    ASSERT_TRUE (host.start (command, { "HOME=" + home.getFile().getFullPathName().toStdString() }));
    ASSERT_TRUE (host.waitForOutput ("open", 180000)) << host.describeEnd() << "\n" << host.output();

    const bool ended = host.endWithin (60000);
    ASSERT_TRUE (ended) << "the host hung as it deleted the instance; its stacks are above. It wrote:\n" << host.output();
    EXPECT_EQ (host.describeEnd(), "exit code 0") << host.output();
    EXPECT_NE (host.output().find ("deleted in "), std::string::npos) << host.output();
    EXPECT_EQ (host.output().find ("left of the editor: \n"), host.output().find ("left of the editor:"))
        << "windows of the plug-in's outlived their editor:\n" << host.output();
    EXPECT_NE (host.output().find ("left: \n"), std::string::npos) << "windows of the plug-in's outlived their instance:\n" << host.output();
    EXPECT_NE (host.output().find ("ended"), std::string::npos) << host.output();
}

class HostQuitting : public testing::TestWithParam<std::tuple<std::string, std::string>>
{
protected:
    void SetUp() override
    {
        if (! vesk::test::hasDisplay())
            QUELIX_SKIP_WITHOUT_DISPLAY() << "the editor needs a display";
    }
};

// A host quits while something of the plug-in's is open over its editor: the waveform's menu, the
// "load sample" chooser, the missing-file dialog, the folder chooser of its "+", the question of
// the undo panel's "clear", the alert over a preset that was refused, the "save preset" chooser.
// Its loop stops, it closes the editor and deletes the instance, while a second instance keeps the
// plug-in loaded.
TEST_P (HostQuitting, DeletesTheInstanceAndNothingOfItIsLeft)
{
    const auto& [format, what] = GetParam();
    expectTheHostToEndCleanly (quitting_host::command (format, what));
}

INSTANTIATE_TEST_SUITE_P (Formats, HostQuitting,
                          testing::Combine (testing::Values ("VST3", "VST2"), testing::ValuesIn (quitting_host::whatCanBeOpen())),
                          [] (const auto& info) {
                              auto name = std::get<0> (info.param) + "_" + std::get<1> (info.param);
                              std::replace (name.begin(), name.end(), '-', '_');
                              return name;
                          });

class Vst2HostLeavingTheEditorOpen : public HostQuitting
{
};

// A VST2 host that stops serving the editor without closing it, then deletes the instance from its
// main thread with the editor still open, a menu or a chooser over it.
TEST_P (Vst2HostLeavingTheEditorOpen, DeletesTheInstanceAndNothingOfItIsLeft)
{
    const auto& [format, what] = GetParam();
    expectTheHostToEndCleanly (quitting_host::command (format, what, true));
}

INSTANTIATE_TEST_SUITE_P (Opened, Vst2HostLeavingTheEditorOpen,
                          testing::Combine (testing::Values ("VST2"), testing::Values ("waveform-menu", "sample-chooser")),
                          [] (const auto& info) {
                              auto name = std::get<1> (info.param);
                              std::replace (name.begin(), name.end(), '-', '_');
                              return name;
                          });
} // namespace
