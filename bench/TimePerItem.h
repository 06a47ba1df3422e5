#pragma once

#include <benchmark/benchmark.h>

// Adds the counter `name`: the time one item takes, for a benchmark whose every iteration
// handles itemsPerIteration items (frames, nodes ...).
inline void reportTimePerItem (benchmark::State& state, const char* name, int itemsPerIteration)
{
    state.counters[name] = benchmark::Counter (static_cast<double> (itemsPerIteration),
                                               benchmark::Counter::kIsIterationInvariantRate
                                                   | benchmark::Counter::kInvert);
}
