// Saved paths of 1, 4 and 16 MB (the size of the largest file the plug-in reads), as a hostile
// state or "path.xml" may hold them: reading the saved text back into a path must take time in
// proportion to the text.
#include "framework/objects/SavedPath.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
// Saved text of about numBytes bytes in the escaped form that is read through whole:
// "file:///caf%C3%A9/caf%C3%A9/...".
juce::String savedTextOf (size_t numBytes)
{
    std::string text = "file:///";
    while (text.size() < numBytes)
        text += "caf%C3%A9/";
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
} // namespace
