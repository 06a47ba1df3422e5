#include "dsp/MultiOverSamplerRenderer.h"

#include <algorithm>
#include <array>

namespace vesk
{
namespace
{
constexpr double designCutOff = 43000.0;
constexpr double designBaseRate = 44100.0;
constexpr double kaiserBeta = 10.0;

using HalfBandStep = void (*) (const AlignedBuffer&, AlignedBuffer&, HalfBandState&);

// Runs the cascade stage by stage, each stage's output the next one's input, alternating between
// the renderer's two scratch buffers; the last stage writes the output. The input is only read:
// it is the caller's, sized for base-rate frames, and growing it here would allocate in a block.
void runStages (int stages, const AlignedBuffer& input, AlignedBuffer& output, std::array<AlignedBuffer, 2>& scratch,
                std::vector<HalfBandState>& states, bool up, HalfBandStep stage)
{
    const AlignedBuffer* source = &input;

    for (int s = 0; s < stages; ++s)
    {
        AlignedBuffer* destination = (s == stages - 1) ? &output : &scratch[static_cast<size_t> (s % 2)];
        destination->setSize (up ? source->size() * 2 : source->size() / 2);
        stage (*source, *destination, states[static_cast<size_t> (s)]);
        source = destination;
    }
}
} // namespace

MultiOverSampler::Renderer::Renderer (MultiOverSampler& oversampler)
{
    attach (&oversampler);
}

MultiOverSampler::Renderer::~Renderer()
{
    if (auto* m = master.get())
        m->removeListener (this);
}

void MultiOverSampler::Renderer::attach (MultiOverSampler* oversampler)
{
    if (oversampler == nullptr)
        return;

    auto* target = oversampler;

    if (auto* linked = oversampler->getLink(); linked != nullptr && oversampler->getSyncParameter().getValue() != 0.0)
        target = linked;

    if (target == master.get())
        return;

    if (auto* m = master.get())
        m->removeListener (this);

    master = target;
    target->addListener (this);
}

double MultiOverSampler::Renderer::getKernelCutOff (double baseRate)
{
    return std::min (designCutOff, baseRate * (designCutOff / designBaseRate));
}

void MultiOverSampler::Renderer::sampleRateChanged (double, double)
{
    auto* m = master.get();

    if (m == nullptr)
        return;

    const int newStages = m->getStageCount();
    const int newMode = m->getFilterMode();

    if (newStages == 0)
    {
        const juce::ScopedLock sl (m->getLock());
        stages = newStages;
        mode = newMode;
        return;
    }

    // The new filters are built here, while blocks go on with the old ones; the block lock is
    // taken only to exchange them, and the old storage is released after it.
    std::vector<HalfBandState> freshUpStates (static_cast<size_t> (newStages)), freshDownStates (freshUpStates);

    const int factor = m->getFactor();
    const double baseRate = m->getBaseRate();
    const int length = m->getFirLengthPerFactor() * factor + 1;
    PolyphaseFir freshFir;

    // Without a host rate there is nothing to design for: the filter stays silent until one comes.
    if (baseRate > 0.0 && length > 1)
    {
        std::vector<double> kernel (static_cast<size_t> (length));
        designLowpassKernel (kernel.data(), length, getKernelCutOff (baseRate), factor * baseRate, kaiserBeta);
        freshFir.setFirKernel (length, factor, kernel.data(), 1.0);
    }

    std::array<AlignedBuffer, 2> freshScratch;
    if (maxBlockFrames > 0)
    {
        freshFir.reserve (maxBlockFrames);
        for (auto& b : freshScratch)
            b.reserve (scratchFrames (newStages));
    }

    const juce::ScopedLock sl (m->getLock());
    stages = newStages;
    mode = newMode;
    std::swap (fir, freshFir);
    upStates.swap (freshUpStates);
    downStates.swap (freshDownStates);
    for (size_t i = 0; i < scratch.size(); ++i)
        if (freshScratch[i].capacity() > scratch[i].capacity())
            scratch[i].swapContents (freshScratch[i]);
}

void MultiOverSampler::Renderer::setMaximumBlockSize (int baseFrames)
{
    maxBlockFrames = std::max (0, baseFrames);

    if (maxBlockFrames <= 0 || stages <= 0)
        return;

    fir.reserve (maxBlockFrames);
    for (auto& b : scratch)
        b.reserve (scratchFrames (stages));
}

int MultiOverSampler::Renderer::scratchFrames (int stageCount) const noexcept
{
    // Every stage but the last writes a scratch buffer; the largest of those frames is half the
    // oversampled block (the last but one stage up, the first stage down).
    return stageCount < 2 ? 0 : maxBlockFrames << std::min (stageCount - 1, 16);
}

void MultiOverSampler::Renderer::upsample (AlignedBuffer& input, AlignedBuffer& output)
{
    if (stages == 0)
        input.swapContents (output);
    else if (mode == 0)
        runStages (stages, input, output, scratch, upStates, true, halfBandUpsample);
    else
        fir.interpolate (input, output);
}

void MultiOverSampler::Renderer::downsample (AlignedBuffer& input, AlignedBuffer& output)
{
    if (stages == 0)
        input.swapContents (output);
    else if (mode == 0)
        runStages (stages, input, output, scratch, downStates, false, halfBandDownsample);
    else
        fir.decimate (input, output);
}
} // namespace vesk
