/*
 * Backs a view buffer with larger storage: each channel gets margin zeroed frames before and after
 * its samples, and the view's channel pointers start past the leading margin, so reads just
 * outside the view stay in memory.
 */
#include "instrument/sample/PaddedSampleBuffer.h"

namespace vesk
{
PaddedSampleBuffer::PaddedSampleBuffer (int numChannels, int numFrames, int marginFrames)
    : storage (juce::jmax (0, numChannels), juce::jmax (0, numFrames) + 2 * juce::jmax (0, marginFrames)),
      margin (juce::jmax (0, marginFrames)),
      channelPointers ((size_t) juce::jmax (1, numChannels))
{
    numChannels = juce::jmax (0, numChannels);
    numFrames = juce::jmax (0, numFrames);

    for (int c = 0; c < numChannels; ++c)
    {
        storage.clear (c, 0, margin);
        storage.clear (c, margin + numFrames, margin);
        // Example: margin 4 and 100 frames give 108-frame storage channels, and the view's frame 0
        // is storage frame 4.
        channelPointers[c] = storage.getWritePointer (c) + margin;
    }

    view.setDataToReferTo (channelPointers.get(), numChannels, numFrames);
}
} // namespace vesk
