// Saved paths made of "/." over and over, from 64 KiB to 16 MiB (the most a state, a preset or
// "path.xml" may hold), on each road a saved path takes to become a file: a host state's sample
// path and its current preset file ("lastfile"), both through setStateInformation, and a folder
// of "path.xml". No such path can name a file; each road must take time in proportion to the
// text. Each run reads once; for "path.xml", "taken" is the number of folders read.
#include "frame/VeskStudioFrame.h"
#include "instrument/files/WisedFileList.h"
#include "tests/support/XmlSearch.h"

#include <benchmark/benchmark.h>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
// "/tmp" followed by "/." up to about numBytes bytes, and a file name.
juce::String dotSegmentsPath (size_t numBytes)
{
    juce::MemoryOutputStream path;
    path << "/tmp";
    while (path.getDataSize() + 2 < numBytes - 6)
        path << "/.";
    path << "/x.wav";
    return path.toUTF8();
}

enum class Road { samplePath, lastFile };

// A fresh instance's state with the path as its sample (the one in the preset, which a restore
// reads) or as its current preset file.
juce::MemoryBlock stateWithPath (juce::AudioProcessor& instance, Road road, const juce::String& path)
{
    juce::MemoryBlock block;
    instance.getStateInformation (block);
    auto state = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    auto* element = vesk::test::findFirstDescendant (*state, road == Road::samplePath ? "audiodataclient" : "presetlistbase");
    element->setAttribute (road == Road::samplePath ? "path" : "lastfile", path);
    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary (*state, result);
    return result;
}

// The argument is the path's length in KiB; the largest keeps the state within 16 MiB.
size_t pathBytes (const benchmark::State& state)
{
    return juce::jmin ((size_t) state.range (0) << 10, (size_t) (16 << 20) - 65536);
}

void restoreStateWithLongPath (benchmark::State& state, Road road)
{
    std::unique_ptr<juce::AudioProcessor> instance (createPluginFilter());
    const auto path = dotSegmentsPath (pathBytes (state));
    const auto block = stateWithPath (*instance, road, path);

    for (auto _ : state)
        instance->setStateInformation (block.getData(), (int) block.getSize());
    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) path.length());
}

void BM_RestoreStateWithLongSamplePath (benchmark::State& state) { restoreStateWithLongPath (state, Road::samplePath); }
void BM_RestoreStateWithLongCurrentPresetFile (benchmark::State& state) { restoreStateWithLongPath (state, Road::lastFile); }

void BM_ReadPathFileWithLongFolder (benchmark::State& state)
{
    const auto path = dotSegmentsPath (pathBytes (state));
    const auto file = juce::File::createTempFile (".xml");
    juce::XmlElement root ("paths");
    root.createNewChildElement ("path")->setAttribute ("path", path);
    root.writeTo (file);

    juce::FileSearchPath folders;
    for (auto _ : state)
    {
        folders = juce::FileSearchPath();
        vesk::WisedFileList::readPathFile (file, folders);
    }
    state.counters["taken"] = folders.getNumPaths();
    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) path.length());
    file.deleteFile();
}

// 64 KiB to 16 MiB, by fourfold steps; one reading each.
void pathSizes (benchmark::internal::Benchmark* b)
{
    for (int kib : { 64, 256, 1024, 4096, 16384 })
        b->Arg (kib);
    b->Iterations (1)->Unit (benchmark::kMillisecond);
}
BENCHMARK (BM_RestoreStateWithLongSamplePath)->Apply (pathSizes);
BENCHMARK (BM_RestoreStateWithLongCurrentPresetFile)->Apply (pathSizes);
BENCHMARK (BM_ReadPathFileWithLongFolder)->Apply (pathSizes);
} // namespace
