/*
 * Runs as the child side of the stalled-read test. It finds the read counters that the preloaded
 * library exports, loads the plug-in in the named format, restores and prepares a state naming the
 * sample, and then waits until a read stalls. It destroys the instance, and on leaving the inner
 * scope it drops the plug-in and the host's JUCE, timing each step and noting whether the stalled
 * reads had been released meanwhile. It then waits for the reads to be released and for the
 * reading threads to end. Each outcome is one line on standard output, and each kind of failure
 * returns its own exit code for the parent to read.
 */
#include "StalledReadHost.h"

#include "HostedPlugin.h"
#include "HostedState.h"

#include "tests/support/MessagePump.h"
#include "tests/support/ThreadNames.h"

#include <chrono>
#include <dlfcn.h>
#include <iostream>
#include <thread>

namespace stalled_read_host
{
namespace
{
void say (const std::string& line)
{
    // std::endl flushes the stream, so the parent sees each line as soon as it is said; the parent
    // waits on the pipe for lines such as "stalled" while this process is still running.
    std::cout << line << std::endl;
}

using Count = int (*)();

Count preloaded (const char* name)
{
    // Looks the name up among all objects already loaded, including the preloaded one; the result
    // is null when none of them exports it, and run reports that as not preloaded.
    return reinterpret_cast<Count> (::dlsym (RTLD_DEFAULT, name));
}

bool waitFor (const std::function<bool()>& condition, int limitMs)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds (limitMs);
    // Polls every 5 ms and checks the condition before the deadline, so a condition that holds on
    // the last pass still returns true.
    while (! condition())
    {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    return true;
}

long long millisecondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - start).count();
}

std::string yesNo (bool b)
{
    return b ? "yes" : "no";
}

// Whether the plug-in's code is mapped into the process.
bool isMapped (const juce::String& path)
{
    // A directory is treated as a bundle, and the library inside it is looked for as Quelix.so;
    // otherwise the file's own name is used. The match is a substring search over the whole maps
    // text.
    const auto library = juce::File (path).isDirectory() ? juce::String ("Quelix.so") : juce::File (path).getFileName();
    return juce::File ("/proc/self/maps").loadFileAsString().contains (library);
}
} // namespace

int run (int argc, char** argv)
{
    if (argc < 2)
        return 64;
    // argv holds only the arguments after the option, so the format comes first and the sample
    // second.
    const std::string formatName = argv[0];
    const auto sample = juce::File (juce::String (argv[1]));

    const auto stalled = preloaded ("quelix_stalled_reads"), released = preloaded ("quelix_released_reads");
    if (stalled == nullptr || released == nullptr)
    {
        say ("the stalling reads are not preloaded");
        return 2;
    }

    juce::String path;
    // Declared outside the block so its time can still be read after the initialiser below has
    // shut JUCE down.
    std::chrono::steady_clock::time_point unloadStart;
    {
        // Its destructor runs at the end of the block, after plugin.reset(), so the unload timing
        // covers both the format going and JUCE shutting down.
        const juce::ScopedJuceInitialiser_GUI juce;
        std::unique_ptr<HostedPlugin> plugin;
        if (const auto format = hostedFormatNamed (formatName))
        {
            plugin = std::make_unique<HostedPlugin> (*format);
            path = format->path;
        }
        auto instance = plugin != nullptr && plugin->found() ? plugin->createInstance() : nullptr;
        if (instance == nullptr)
        {
            say ("the plug-in did not load");
            return 2;
        }

        juce::MemoryBlock fresh;
        instance->getStateInformation (fresh);
        auto xml = hosted_state::instrumentState (fresh);
        if (xml == nullptr)
            return 3;
        hosted_state::setEngine (*xml, hosted_state::EngineSettings { sample, juce::String(), 0.0, 0.1, 1.0 });
        const auto state = hosted_state::withInstrumentState (fresh, *xml);
        instance->setStateInformation (state.getData(), (int) state.getSize());
        instance->prepareToPlay (48000.0, 512);

        // The counter belongs to the preloaded library; a read may take up to 30 s to reach the
        // stalled range of the file.
        if (! waitFor ([&] { return stalled() > 0; }, 30000))
        {
            say ("no read of the sample stalled");
            return 3;
        }
        say ("stalled");

        auto start = std::chrono::steady_clock::now();
        // Timed on its own; released() still reading 0 afterwards means the instance was gone
        // while the read still waited.
        instance.reset();
        say ("destroyed in " + std::to_string (millisecondsSince (start)) + " ms, reads stalled meanwhile: "
             + yesNo (released() == 0));
        // Handles messages posted during destruction before the plug-in's module goes.
        vesk::test::pumpPending();

        // The format goes, and then the host's JUCE, with the plug-in's module.
        unloadStart = std::chrono::steady_clock::now();
        plugin.reset();
    }

    say ("unloaded in " + std::to_string (millisecondsSince (unloadStart)) + " ms, reads stalled meanwhile: "
         + yesNo (released() == 0) + ", code still mapped: " + yesNo (isMapped (path)));

    // The counts can change here only after the parent has created the release file, when stalled
    // drops to 0 and released rises above it.
    if (! waitFor ([&] { return stalled() == 0 && released() > 0; }, 60000))
    {
        say ("the stalled reads were not let go");
        return 4;
    }

    // Back from the read, each thread finds it was asked to stop and ends.
    if (! waitFor ([] { return vesk::test::threadsNamed ("loverviewimage") == 0; }, 30000))
    {
        say ("a thread that read the sample is still there");
        return 5;
    }
    say ("threads ended");
    return 0;
}
} // namespace stalled_read_host
