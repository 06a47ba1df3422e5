#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include "tests/support/WindowSystem.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <unistd.h>

namespace
{
const juce::String runFolderPrefix ("quelix-bench-run-");

// What the benchmarks write in the temporary folder (samples of ten minutes and more, several
// hundred megabytes) goes to a folder of this run's own, the temporary folder from here on, which
// is removed when the run ends. Left by runs that did not end (their process gone), it is removed
// at the next start.
juce::File makeRunFolder()
{
    const auto temp = juce::File::getSpecialLocation (juce::File::tempDirectory);
    for (const auto& left : temp.findChildFiles (juce::File::findDirectories, false, runFolderPrefix + "*"))
    {
        const auto pid = left.getFileName().fromFirstOccurrenceOf (runFolderPrefix, false, false).getIntValue();
        if (pid > 0 && ::kill (pid, 0) != 0 && errno == ESRCH)
            left.deleteRecursively();
    }

    const auto folder = temp.getChildFile (runFolderPrefix + juce::String (::getpid()));
    folder.createDirectory();
    ::setenv ("TMPDIR", folder.getFullPathName().toRawUTF8(), 1);
    return folder;
}
} // namespace

int main (int argc, char** argv)
{
    const auto runFolder = makeRunFolder();
    vesk::test::prepareWindowSystem();
    int status = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        benchmark::Initialize (&argc, argv);
        if (benchmark::ReportUnrecognizedArguments (argc, argv))
            status = 1;
        else
            benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    runFolder.deleteRecursively();
    return status;
}
