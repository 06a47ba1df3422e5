// Restoring a host state whose sample has gone missing while "path.xml" lists many search
// folders: the time setStateInformation takes to return, the time one search for the missing
// file takes over all those folders, and the time reading the list takes.
#include "frame/DataFolders.h"
#include "frame/VeskStudioFrame.h"
#include "instrument/Quelix.h"
#include "instrument/files/WisedFileList.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
// A throwaway HOME holding ~/.config/Vesk/path.xml with the given number of existing folders,
// and the state of an instance whose sample was deleted after the state was taken.
struct LongPathList
{
    explicit LongPathList (int numFolders)
    {
        if (const char* old = std::getenv ("HOME"))
            previousHome = old;
        home.createDirectory();
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

        const auto folders = home.getChildFile ("folders");
        juce::FileSearchPath path;
        for (int i = 0; i < numFolders; ++i)
        {
            const auto folder = folders.getChildFile ("f" + juce::String (i));
            folder.createDirectory();
            path.add (folder);
        }
        vesk::WisedFileList::writePathFile (vesk::getUserDataFolder().getChildFile ("path.xml"), path);

        const auto sample = home.getChildFile ("gone.wav");
        {
            juce::AudioBuffer<float> audio (2, 4410);
            audio.clear();
            juce::WavAudioFormat format;
            std::unique_ptr<juce::AudioFormatWriter> writer (
                format.createWriterFor (new juce::FileOutputStream (sample), 44100.0, 2, 16, {}, 0));
            writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
        }
        std::unique_ptr<juce::AudioProcessor> instance (createPluginFilter());
        auto* frame = dynamic_cast<vesk::VeskStudioFrame*> (instance.get());
        dynamic_cast<vesk::Quelix*> (frame->getProduct())->getModule().getScratcher().loadFile (sample);
        instance->getStateInformation (state);
        sample.deleteFile();
    }

    ~LongPathList()
    {
        vesk::WisedFileList::deleteInstance();
        ::setenv ("HOME", previousHome.toRawUTF8(), 1);
        home.deleteRecursively();
    }

    juce::File home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("quelix-bench-" + juce::Uuid().toString());
    juce::String previousHome;
    juce::MemoryBlock state;
};

void RestoreWithMissingSample (benchmark::State& state)
{
    LongPathList paths ((int) state.range (0));
    for (auto _ : state)
    {
        state.PauseTiming();
        // The list reads "path.xml" when it is first needed: a new process each time.
        vesk::WisedFileList::deleteInstance();
        std::unique_ptr<juce::AudioProcessor> instance (createPluginFilter());
        state.ResumeTiming();

        instance->setStateInformation (paths.state.getData(), (int) paths.state.getSize());

        state.PauseTiming();
        if (auto* list = vesk::WisedFileList::getInstanceWithoutCreating())
            list->dropAll();
        instance.reset();
        state.ResumeTiming();
    }
}
BENCHMARK (RestoreWithMissingSample)->Arg (20000)->Unit (benchmark::kMillisecond)->Iterations (3);

void SearchForMissingSample (benchmark::State& state)
{
    LongPathList paths ((int) state.range (0));
    auto* list = vesk::WisedFileList::getInstance();
    const auto folders = list->getSearchFolders();
    for (auto _ : state)
    {
        state.PauseTiming();
        auto* request = new vesk::WisedFile (nullptr);
        request->setFile (paths.home.getChildFile ("gone.wav"));
        list->addFile (request);
        state.ResumeTiming();

        list->search (folders, true);

        state.PauseTiming();
        list->dropAll();
        state.ResumeTiming();
    }
}
BENCHMARK (SearchForMissingSample)->Arg (20000)->Unit (benchmark::kMillisecond)->Iterations (3);

// Reading the folders of that "path.xml", as the list does when the search dialog first asks.
void ReadLongPathList (benchmark::State& state)
{
    LongPathList paths ((int) state.range (0));
    const auto file = vesk::getUserDataFolder().getChildFile ("path.xml");
    for (auto _ : state)
    {
        juce::FileSearchPath folders;
        vesk::WisedFileList::readPathFile (file, folders);
        benchmark::DoNotOptimize (folders.getNumPaths());
    }
}
BENCHMARK (ReadLongPathList)->Arg (20000)->Arg (100000)->Unit (benchmark::kMillisecond)->Iterations (3);
} // namespace
