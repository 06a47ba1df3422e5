// Filter and oversampling kernels, timed per frame ("time_per_frame": per stereo frame at
// the base rate). The stereo biquad runs beside the same biquad in juce::dsp::IIR::Filter<double>
// (one filter per channel) on the same data, so one run gives both figures.
#include "bench/TimePerItem.h"
#include "dsp/BiquadCoefficients.h"
#include "dsp/EQBand.h"
#include "dsp/OverSamplingKernels.h"

#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
using namespace vesk;

// Each timed iteration filters one block of 512 stereo frames, and every reportTimePerItem call
// divides the block's time by this count.
constexpr int blockFrames = 512;

// The seed is fixed, so every run filters the same values, uniform in [-1, 1); each channel is
// given its own seed so that the two lanes carry different signals.
std::vector<double> noise (int count, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<double> sample (-1.0, 1.0);
    std::vector<double> v (static_cast<size_t> (count));
    for (auto& x : v)
        x = sample (random);
    return v;
}

// Loads the two channels into stereo frames as the filter loops take them (the right channel in
// the first lane): the per-block work every kernel benchmark does before filtering.
void loadFrames (AlignedBuffer& frames, const std::vector<double>& left, const std::vector<double>& right)
{
    // Both vectors must hold at least blockFrames samples and the buffer must hold at least that
    // many frames.
    for (int i = 0; i < blockFrames; ++i)
        frames[i] = DoublePair (right[static_cast<size_t> (i)], left[static_cast<size_t> (i)]);
}

BiquadCoefficients benchCoefficients()
{
    // A 40 Hz high-pass at 44.1 kHz, Q 1: the instrument's lower output filter.
    BiquadCoefficients k;
    // The second argument is the cutoff as an angular frequency in radians per sample: 2π · 40 /
    // 44100 ≈ 0.0057.
    computeBiquadCoefficients (biquadHighPass, 2.0 * 3.14159265358979323846 * 40.0 / 44100.0, 1.0, 1.0, k);
    return k;
}


void StereoBiquadDirectFormOne (benchmark::State& state)
{
    const auto left = noise (blockFrames, 1), right = noise (blockFrames, 2);
    AlignedBuffer frames (blockFrames);
    const auto k = benchCoefficients();
    // The filter memory is zeroed once and kept across iterations, so the filter runs on as one
    // continuous stream instead of restarting at each block.
    DoublePair filterState[4] = { DoublePair::zero(), DoublePair::zero(), DoublePair::zero(), DoublePair::zero() };

    for (auto _ : state)
    {
        // The input is reloaded before each pass so every block filters the same noise rather than
        // the previous block's output; the three biquad benchmarks all include this copy in their
        // time.
        loadFrames (frames, left, right);
        processBiquadStereo (frames.data(), blockFrames, k, filterState);
        // Marking the output as used and memory as clobbered keeps the compiler from dropping
        // filtering work whose result is otherwise never read.
        benchmark::DoNotOptimize (frames.data());
        benchmark::ClobberMemory();
    }
    reportTimePerItem (state, "time_per_frame", blockFrames);
}
BENCHMARK (StereoBiquadDirectFormOne);

// The same filter through an EQ band's own processing step.
void EQBandProcessBlock (benchmark::State& state)
{
    const auto left = noise (blockFrames, 1), right = noise (blockFrames, 2);
    EQBand band;
    band.setBandType (biquadHighPass);
    band.setFrequencyRange (40.0, 40.0);
    band.setSampleRate (blockFrames, 44100.0);
    AlignedBuffer frames (blockFrames);

    for (auto _ : state)
    {
        loadFrames (frames, left, right);
        // The band's own filter state is handed back to it, so it also carries over from block to
        // block.
        band.processBlock (frames, band.getState().data());
        benchmark::DoNotOptimize (frames.data());
        benchmark::ClobberMemory();
    }
    reportTimePerItem (state, "time_per_frame", blockFrames);
}
BENCHMARK (EQBandProcessBlock);

void StereoBiquadJuceIIRFilter (benchmark::State& state)
{
    const auto left = noise (blockFrames, 1), right = noise (blockFrames, 2);
    juce::AudioBuffer<double> buffer (2, blockFrames);
    const auto k = benchCoefficients();
    // JUCE's coefficient constructor takes b0, b1, b2, a0, a1, a2 and divides by a0; passing 1.0
    // for a0 leaves the computed values as they are.
    auto coefficients = juce::dsp::IIR::Coefficients<double>::Ptr (
        new juce::dsp::IIR::Coefficients<double> (k.b0, k.b1, k.b2, 1.0, k.a1, k.a2));
    // Both filters share one coefficient object, but each keeps its own state, one per channel.
    juce::dsp::IIR::Filter<double> filters[2] = { juce::dsp::IIR::Filter<double> (coefficients),
                                                  juce::dsp::IIR::Filter<double> (coefficients) };

    for (auto _ : state)
    {
        std::copy (left.begin(), left.end(), buffer.getWritePointer (0));
        std::copy (right.begin(), right.end(), buffer.getWritePointer (1));
        juce::dsp::AudioBlock<double> block (buffer);
        for (size_t channel = 0; channel < 2; ++channel)
        {
            auto single = block.getSingleChannelBlock (channel);
            filters[channel].process (juce::dsp::ProcessContextReplacing<double> (single));
        }
        benchmark::DoNotOptimize (buffer.getWritePointer (0));
        benchmark::ClobberMemory();
    }
    reportTimePerItem (state, "time_per_frame", blockFrames);
}
BENCHMARK (StereoBiquadJuceIIRFilter);

// Up and down through `stages` half-band stages.
void HalfBandUpAndDown (benchmark::State& state)
{
    // Level s holds blockFrames << s frames: with two stages that is 512, 1024 and 2048 frames.
    const int stages = static_cast<int> (state.range (0));
    const auto left = noise (blockFrames, 3), right = noise (blockFrames, 4);
    AlignedBuffer input (blockFrames);
    std::vector<AlignedBuffer> levels;
    for (int s = 0; s <= stages; ++s)
        levels.emplace_back (blockFrames << s);
    // Each stage keeps separate state for its upsampler and its downsampler, because the two
    // directions run on different streams.
    std::vector<HalfBandState> upStates (static_cast<size_t> (stages)), downStates (static_cast<size_t> (stages));

    for (auto _ : state)
    {
        loadFrames (levels[0], left, right);
        for (int s = 0; s < stages; ++s)
            halfBandUpsample (levels[static_cast<size_t> (s)], levels[static_cast<size_t> (s + 1)], upStates[static_cast<size_t> (s)]);
        // The downward pass runs from the highest level back to level 0, overwriting the loaded
        // input, which is why level 0 is the buffer kept alive below.
        for (int s = stages; s > 0; --s)
            halfBandDownsample (levels[static_cast<size_t> (s)], levels[static_cast<size_t> (s - 1)], downStates[static_cast<size_t> (s - 1)]);
        benchmark::DoNotOptimize (levels[0].data());
        benchmark::ClobberMemory();
    }
    // The time is divided by base-rate frames, so the extra work of each added stage appears in
    // the per-frame figure.
    reportTimePerItem (state, "time_per_frame", blockFrames);
}
BENCHMARK (HalfBandUpAndDown)->Arg (1)->Arg (2);

// Up and down through the linear-phase interpolator and decimator.
void LinearPhaseUpAndDown (benchmark::State& state)
{
    const int factor = static_cast<int> (state.range (0));
    // The kernel grows with the factor and always has odd length: 97 taps for factor 2 and 193 for
    // factor 4.
    const int length = 48 * factor + 1;
    std::vector<double> kernel (static_cast<size_t> (length));
    // The cutoff of 43000 Hz is placed against the oversampled rate, for example 88200 Hz when the
    // factor is 2.
    designLowpassKernel (kernel.data(), length, 43000.0, 44100.0 * factor, 10.0);
    PolyphaseFir fir;
    fir.setFirKernel (length, factor, kernel.data(), 1.0);
    fir.reserve (blockFrames);

    const auto left = noise (blockFrames, 5), right = noise (blockFrames, 6);
    // The up buffer holds factor times as many frames as the input, and decimating it brings the
    // count back to blockFrames.
    AlignedBuffer input (blockFrames), up (blockFrames * factor), down (blockFrames);

    for (auto _ : state)
    {
        loadFrames (input, left, right);
        fir.interpolate (input, up);
        fir.decimate (up, down);
        benchmark::DoNotOptimize (down.data());
        benchmark::ClobberMemory();
    }
    reportTimePerItem (state, "time_per_frame", blockFrames);
}
BENCHMARK (LinearPhaseUpAndDown)->Arg (2)->Arg (4);
} // namespace
