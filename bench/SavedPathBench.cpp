// Saved paths of 1, 4 and 16 MB (the size of the largest file the plug-in reads), as a hostile
// state or "path.xml" may hold them: reading the saved text back into a path, and saving a path
// of bytes that are not UTF-8. Both must take time in proportion to the text.
#include "framework/objects/SavedPath.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
// A path of about numBytes bytes that are not UTF-8 ("caf\xe9/" over and over).
juce::String pathOfBytes (size_t numBytes)
{
    std::string bytes = "/";
    while (bytes.size() < numBytes)
        bytes += "caf\xe9/";
    return juce::String (juce::CharPointer_UTF8 (bytes.data()), juce::CharPointer_UTF8 (bytes.data() + bytes.size()));
}

// Saved text of about numBytes bytes: "file:///caf%E9/caf%E9/...".
juce::String savedTextOf (size_t numBytes)
{
    std::string text = "file:///";
    while (text.size() < numBytes)
        text += "caf%E9/";
    return juce::String (text);
}

void BM_SavedTextToPath (benchmark::State& state)
{
    const auto text = savedTextOf ((size_t) state.range (0) << 20);
    for (auto _ : state)
        benchmark::DoNotOptimize (vesk::savedTextToPath (text));
    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) text.getNumBytesAsUTF8());
}
BENCHMARK (BM_SavedTextToPath)->Arg (1)->Arg (4)->Arg (16)->Unit (benchmark::kMillisecond);

void BM_PathToSavedText (benchmark::State& state)
{
    const auto path = pathOfBytes ((size_t) state.range (0) << 20);
    for (auto _ : state)
        benchmark::DoNotOptimize (vesk::pathToSavedText (path));
    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) path.getNumBytesAsUTF8());
}
BENCHMARK (BM_PathToSavedText)->Arg (1)->Arg (4)->Arg (16)->Unit (benchmark::kMillisecond);
} // namespace
