/*
 * Benchmarks a SimpleParameter from two sides: the cost of setValue when one counting listener is
 * attached, and the cost of getValueCopy, read alone or while a second thread keeps setting the
 * value. Each benchmark delivers the parameter's pending messages before its objects go out of
 * scope.
 */
#include <benchmark/benchmark.h>

#include "parameters/SimpleParameter.h"

#include <atomic>
#include <thread>

namespace
{
struct CountingListener : public vesk::Parameter::Listener
{
    void parameterChanged (vesk::Parameter*) override { ++count; }
    int count = 0;
};

// One edit: clamp, store, recalculate, change message, one listener told.
void ParameterSetValueOneListener (benchmark::State& state)
{
    vesk::SimpleParameter parameter ("p", 0.0, 1.0, 0.0);
    CountingListener listener;
    parameter.addListener (&listener);

    double v = 0.0;
    for (auto _ : state)
    {
        // Flips between 0.25 and 0.75 (0.0, 0.75, 0.25, 0.75, …), so every set stores a different
        // value.
        v = v > 0.5 ? 0.25 : 0.75;
        parameter.setValue (nullptr, true, v);
    }

    benchmark::DoNotOptimize (listener.count);
    parameter.dispatchPendingMessages();
}
BENCHMARK (ParameterSetValueOneListener);

// What the audio thread pays to read the single-precision copy, alone and while another thread
// keeps setting the value.
void ParameterReadValueCopy (benchmark::State& state)
{
    vesk::SimpleParameter parameter ("p", 0.0, 1.0, 0.0);
    std::atomic<bool> running { true };
    std::thread writer;

    // Argument "written" set to 1 starts the writer thread; 0 times the read with no writer.
    if (state.range (0) != 0)
        writer = std::thread ([&]
                              {
                                  double v = 0.0;
                                  while (running.load())
                                  {
                                      v = v > 0.5 ? 0.25 : 0.75;
                                      parameter.setValue (nullptr, false, v);
                                  }
                              });

    float sum = 0.0f;
    for (auto _ : state)
    {
        sum += parameter.getValueCopy();
        benchmark::DoNotOptimize (sum);
    }

    // Cleared before the join, since the writer loops until it sees false.
    running = false;
    if (writer.joinable())
        writer.join();

    parameter.dispatchPendingMessages();
}
BENCHMARK (ParameterReadValueCopy)->Arg (0)->Arg (1)->ArgNames ({ "written" });
} // namespace
