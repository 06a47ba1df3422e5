#include "HostWindow.h"
#include "HostedPlugin.h"
#include "XScreen.h"

#include "tests/support/MessagePump.h"
#include "tests/support/ThreadNames.h"
#include "tests/support/WantSkips.h"
#include "tests/support/WindowSystem.h"

#include <algorithm>
#include <cstdio>

// A host that creates an instance, opens and closes its editor and deletes it, with no other
// instance alive, makes the plug-in's JUCE shut down and start again each time (the host's own
// JUCE stays up). Rendering through OpenGL, the process must not keep memory from each restart.
namespace
{
// The process's resident set in MiB, as the kernel reports it.
double residentMiB()
{
    const auto status = juce::File ("/proc/self/status").loadFileAsString();
    const auto line = status.fromFirstOccurrenceOf ("VmRSS:", false, false).upToFirstOccurrenceOf ("\n", false, false);
    return (double) line.trim().getLargeIntValue() / 1024.0; // the figure is in kB
}

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    return values[values.size() / 2];
}

class PluginRestart : public testing::TestWithParam<HostedFormat>
{
protected:
    void SetUp() override
    {
        if (! vesk::test::hasDisplay())
            QUELIX_SKIP_WITHOUT_DISPLAY() << "the editor needs a display";
        // Without GLX the editor paints in software, which keeps nothing across restarts.
        if (! xscreen::hasExtension ("GLX"))
            QUELIX_SKIP_WITHOUT_OPENGL() << "the display offers no OpenGL";
    }
};

TEST_P (PluginRestart, KeepsResidentMemoryFlatOverEditorCycles)
{
    HostedPlugin host (GetParam());
    ASSERT_TRUE (host.found());

    constexpr int cycles = 30;
    std::vector<double> resident;
    for (int cycle = 1; cycle <= cycles; ++cycle)
    {
        {
            auto instance = host.createInstance();
            ASSERT_NE (instance, nullptr) << host.lastError;
            instance->prepareToPlay (48000.0, 512);

            HostWindow window;
            auto editor = window.open (*instance);
            ASSERT_NE (editor, nullptr) << "cycle " << cycle;
            if (cycle == 1)
            {
                ASSERT_GT (vesk::test::threadsNamed ("OpenGL Renderer"), 0) << "the editor does not render through OpenGL";
            }
            window.close (editor);
            instance->releaseResources();
        }
        vesk::test::pumpPending();
        resident.push_back (residentMiB());
    }

    const auto figures = juce::String::formatted ("resident MiB at cycle 1: %.1f, 10: %.1f, 30: %.1f",
                                                  resident[0], resident[9], resident[cycles - 1]);
    std::printf ("%s %s\n", GetParam().name, figures.toRawUTF8());
    RecordProperty ("resident", figures.toStdString());

    // A restart kept 10 MiB or more when the memory was lost; one reading may stray by a few
    // MiB, so five readings around cycle 10 are compared with the last five.
    const auto early = median ({ resident.begin() + 7, resident.begin() + 12 });
    const auto late = median ({ resident.end() - 5, resident.end() });
    EXPECT_LT (late - early, 20.0) << figures;
}

INSTANTIATE_TEST_SUITE_P (Formats, PluginRestart, testing::ValuesIn (hostedFormats()), hostedFormatName);
} // namespace
