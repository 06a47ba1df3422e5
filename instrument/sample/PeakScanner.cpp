#include "instrument/sample/PeakScanner.h"

#include "instrument/sample/SampleFileReader.h"

namespace vesk
{
juce::int64 PeakScanner::getNumBlocks (juce::int64 numFrames)
{
    if (numFrames <= 0)
        return 0;

    // Whatever the length (a cache's own may say 2^63 - 1), no sum passes it.
    return numFrames / framesPerBlock + (numFrames % framesPerBlock != 0 ? 1 : 0);
}

namespace
{
// Stores the peaks of the blocks in frames [0, numFrames) of scratch, from the peak frame the
// progress has reached. Answers false when asked to stop before a block.
bool storeBlocks (const juce::AudioBuffer<float>& scratch, int numFrames, int numChannels,
                  juce::AudioBuffer<float>& peaks, PeakScanner::Progress& progress,
                  const std::function<bool()>& shouldStop)
{
    for (int offset = 0; offset < numFrames; offset += PeakScanner::framesPerBlock)
    {
        if (shouldStop && shouldStop())
            return false;

        const auto n = juce::jmin (PeakScanner::framesPerBlock, numFrames - offset);
        const auto column = (int) progress.columnsDone.load (std::memory_order_relaxed);

        for (int c = 0; c < numChannels; ++c)
        {
            const auto range = juce::FloatVectorOperations::findMinAndMax (scratch.getReadPointer (c, offset), n);
            auto* dest = peaks.getWritePointer (c);
            dest[column] = range.getStart();
            dest[column + 1] = range.getEnd();
        }

        progress.framesDone.fetch_add (n, std::memory_order_release);
        progress.columnsDone.store (column + 2, std::memory_order_release);
    }

    return true;
}

bool peaksFit (const juce::AudioBuffer<float>& peaks, int numChannels, juce::int64 numFrames)
{
    return peaks.getNumChannels() >= numChannels
        && (juce::int64) peaks.getNumSamples() >= PeakScanner::getNumPeakFrames (numFrames);
}
} // namespace

bool PeakScanner::scan (juce::AudioFormatReader& reader, juce::AudioBuffer<float>& peaks,
                        Progress& progress, const std::function<bool()>& shouldStop)
{
    if (! peaksFit (peaks, (int) reader.numChannels, reader.lengthInSamples))
    {
        progress.framesDone = 0;
        progress.columnsDone = 0;
        return false;
    }

    return scan (reader, [&peaks] (juce::int64) { return &peaks; }, progress, shouldStop);
}

namespace
{
// The frames of scratch up to the last one that isn't silent in every channel.
int framesUpToLastSound (const juce::AudioBuffer<float>& scratch, int numFrames, int numChannels)
{
    for (int i = numFrames; --i >= 0;)
        for (int c = 0; c < numChannels; ++c)
            if (scratch.getSample (c, i) != 0.0f)
                return i + 1;
    return 0;
}
} // namespace

bool PeakScanner::scan (juce::AudioFormatReader& reader, const Room& room,
                        Progress& progress, const std::function<bool()>& shouldStop)
{
    const auto total = reader.lengthInSamples;
    const auto numChannels = (int) reader.numChannels;
    auto* sampleFile = dynamic_cast<SampleFileReader*> (&reader);

    progress.framesDone = 0;
    progress.columnsDone = 0;

    if (numChannels <= 0)
        return false;

    // One scratch channel per file channel, so that every channel of the file is scanned.
    juce::AudioBuffer<float> scratch (numChannels, framesPerRead);

    for (juce::int64 start = 0; start < total; start += framesPerRead)
    {
        if (shouldStop && shouldStop())
            return false;

        auto n = (int) juce::jmin ((juce::int64) framesPerRead, total - start);
        reader.read (scratch.getArrayOfWritePointers(), numChannels, start, n);

        // The decoder found the end of the data before the claimed length: what it read past it
        // is silence that isn't in the file.
        const bool dataEnded = sampleFile != nullptr && start + n < total && sampleFile->hasReachedEndOfData();
        if (dataEnded)
            n = framesUpToLastSound (scratch, n, numChannels);

        auto* peaks = room (getNumPeakFrames (start + n));
        if (peaks == nullptr || ! peaksFit (*peaks, numChannels, start + n))
            return false;

        if (! storeBlocks (scratch, n, numChannels, *peaks, progress, shouldStop))
            return false;

        if (dataEnded)
            break;
    }

    return true;
}

bool PeakScanner::scan (const juce::AudioBuffer<float>& source, int numFrames, juce::AudioBuffer<float>& peaks,
                        Progress& progress, const std::function<bool()>& shouldStop)
{
    const auto numChannels = source.getNumChannels();
    numFrames = juce::jmin (numFrames, source.getNumSamples());

    progress.framesDone = 0;
    progress.columnsDone = 0;

    if (numChannels <= 0 || ! peaksFit (peaks, numChannels, numFrames))
        return false;

    return storeBlocks (source, numFrames, numChannels, peaks, progress, shouldStop);
}
} // namespace vesk
