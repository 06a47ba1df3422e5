#pragma once

#include "dsp/MultiOverSampler.h"
#include "dsp/OverSamplingKernels.h"

#include <array>
#include <vector>

namespace vesk
{
// Carries one stream of stereo frames up to the oversampled rate and back down, with the settings
// of the oversampler it is attached to: a cascade of half-band stages (polyphase mode) or one
// linear-phase FIR (linear-phase mode). Each notification of its oversampler restarts the filters
// from silence with the new settings; between notifications the filters carry the stream across
// blocks.
class MultiOverSampler::Renderer : public MultiOverSampler::Listener
{
public:
    explicit Renderer (MultiOverSampler& oversampler);
    ~Renderer() override;

    // Attaches to the oversampler, or to the one it is linked to while its "sync" is on.
    void attach (MultiOverSampler* oversampler);
    MultiOverSampler* getMaster() const { return master.get(); }

    // Rebuilds states and kernel from the master's current settings, off the master's block lock,
    // and exchanges them in under it.
    void sampleRateChanged (double oversampledRate, double baseRate) override;

    // Makes room so that blocks of up to this many base-rate frames need no allocation.
    void setMaximumBlockSize (int baseFrames);

    // The base-rate stream in, the oversampled stream out. Without stages the two buffers
    // exchange their contents; otherwise the input is only read, so a caller's buffer sized for
    // base-rate frames serves without growing.
    void upsample (AlignedBuffer& input, AlignedBuffer& output);

    // The oversampled stream in, the base-rate stream out. Without stages the two buffers
    // exchange their contents; otherwise the input is only read. In linear-phase mode the caller
    // sets the output's size (the base-rate frames wanted) first.
    void downsample (AlignedBuffer& input, AlignedBuffer& output);

    int getStageCount() const noexcept { return stages; }
    int getMode() const noexcept { return mode; }
    const PolyphaseFir& getFir() const noexcept { return fir; }

    // The highest cut-off the linear-phase kernel is designed with: 43 kHz, or the same share of a
    // lower base rate as 43 kHz is of 44.1 kHz, so the pass band stays below the base Nyquist.
    static double getKernelCutOff (double baseRate);

private:
    // The frames each scratch buffer needs for a cascade of this many stages and the longest block.
    int scratchFrames (int stageCount) const noexcept;

    PolyphaseFir fir;
    std::vector<HalfBandState> upStates, downStates;
    std::array<AlignedBuffer, 2> scratch; // the stages between input and output write these in turn
    juce::WeakReference<MultiOverSampler> master;
    int stages = 0;
    int mode = 1;
    int maxBlockFrames = 0;
};
} // namespace vesk
