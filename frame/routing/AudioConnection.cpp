/*
 * Carries audio from an output port into an input port through a ChannelMatrix. The constructor
 * and refresh size the matrix to the ports' channel counts, and push runs it once per block.
 */
#include "frame/routing/AudioConnection.h"

namespace vesk
{
AudioConnection::AudioConnection (AudioPort& output, AudioPort& input)
    : PortConnection (output, input, this)
{
    // Identity over the shared channels: a 2-channel source into a 1-channel destination gives a
    // 2x1 matrix where only cell (0, 0) has gain 1, so source channel 1 goes nowhere.
    const int channels = juce::jmin (source->getNumChannels(), destination->getNumChannels());
    matrix.setSize (source->getNumChannels(), destination->getNumChannels());
    for (int i = 0; i < channels; ++i)
        matrix.setGain (i, i, 1.0f);
}

void AudioConnection::push() noexcept
{
    if (source == nullptr || destination == nullptr)
        return;

    // The source size is only an upper bound, because the matrix clamps each cell to the shorter
    // of its two records.
    matrix.process (source->getBuffer(), destination->getBuffer(), source->getBuffer().getSize());
}

void AudioConnection::refresh()
{
    if (source == nullptr || destination == nullptr)
        return;

    // Example: growing from 2x2 to 4x4 sets (2, 2) and (3, 3) to gain 1 and keeps whatever gains
    // (0, 0) and (1, 1) already had.
    const int oldRows = matrix.getNumRows();
    const int oldColumns = matrix.getNumColumns();
    matrix.setSize (source->getNumChannels(), destination->getNumChannels());

    // Channels that appeared since the last refresh are carried straight through.
    for (int i = 0; i < juce::jmin (matrix.getNumRows(), matrix.getNumColumns()); ++i)
        if (i >= oldRows || i >= oldColumns)
            matrix.setGain (i, i, 1.0f);
}

} // namespace vesk
