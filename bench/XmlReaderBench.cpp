// Reading host states made to slow an XML reader down, at 1, 4 and 16 MB (16 MB is the most a
// state may hold): one attribute value of nothing but references ("&amp;" over and over), and
// ever new element names (each distinct name goes into JUCE's one pool of names). The time is
// that of parseBinaryXml, the road every host state takes; "taken" says whether the state was
// read (1) or refused (0). Each run reads once, with names no earlier run used.
#include "framework/objects/WholeXml.h"

#include <benchmark/benchmark.h>

namespace
{
enum class Form
{
    references,
    names
};

// A state in JUCE's binary XML form whose text is just under bytes long.
juce::MemoryBlock hostileState (Form form, size_t bytes)
{
    static int run = 0;
    const juce::String prefix ("r" + juce::String (++run) + "n");

    juce::MemoryOutputStream text;
    if (form == Form::references)
    {
        text << "<Quelix v=\"";
        while (text.getDataSize() + 8 < bytes)
            text << "&amp;";
        text << "\"/>";
    }
    else
    {
        text << "<Quelix>";
        for (int i = 0; text.getDataSize() + 40 < bytes; ++i)
            text << "<" << prefix << juce::String::toHexString (i) << "/>";
        text << "</Quelix>";
    }

    juce::MemoryOutputStream state;
    state.writeInt (0x21324356); // "VC2!"
    state.writeInt ((int) text.getDataSize());
    state.write (text.getData(), text.getDataSize());
    state.writeByte (0);
    return state.getMemoryBlock();
}

void readHostileState (benchmark::State& state, Form form)
{
    const auto bytes = (size_t) state.range (0) << 20;
    bool taken = false;
    for (auto _ : state)
    {
        state.PauseTiming();
        const auto block = hostileState (form, bytes);
        state.ResumeTiming();

        auto xml = vesk::parseBinaryXml (block.getData(), block.getSize());
        taken = xml != nullptr;
        benchmark::DoNotOptimize (xml);
    }
    state.counters["taken"] = taken ? 1 : 0;
    state.SetBytesProcessed ((int64_t) (state.iterations() * (int64_t) bytes));
}

void BM_StateOfReferencesInOneValue (benchmark::State& state)
{
    readHostileState (state, Form::references);
}

void BM_StateOfDistinctNames (benchmark::State& state)
{
    readHostileState (state, Form::names);
}
} // namespace

BENCHMARK (BM_StateOfReferencesInOneValue)->Arg (1)->Arg (4)->Arg (16)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_StateOfDistinctNames)->Arg (1)->Arg (4)->Arg (16)->Iterations (1)->Unit (benchmark::kMillisecond);
