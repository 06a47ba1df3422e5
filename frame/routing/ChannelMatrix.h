#pragma once

#include "frame/routing/MultiClientAudioSampleBuffer.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace vesk
{
// The channel routing of an audio connection: a grid of cells, row = source channel, column =
// destination channel, each with a gain and a delay line. A cell takes part in the push while it
// is active: inside the matrix and with a gain other than 0 (or always, in mode 2).
class ChannelMatrix
{
public:
    struct Cell
    {
        juce::AudioBuffer<float> delayBuffer { 1, 0 };
        int position = 0;
        int delay = 0;
        float gain = 0.0f;
        int row = 0;
        int column = 0;
        ChannelMatrix* matrix = nullptr;
    };

    enum
    {
        keepSilentCells = 2
    };

    ChannelMatrix() = default;

    // Sets the extent; cells beyond it are kept (and become inactive) for a later growth.
    void setSize (int numRows, int numColumns);
    int getNumRows() const noexcept { return rows; }
    int getNumColumns() const noexcept { return columns; }

    void setMode (int newMode);
    int getMode() const noexcept { return mode; }

    // Null outside the grid.
    Cell* getCell (int row, int column) const noexcept;

    void setGain (int row, int column, float gain);
    float getGain (int row, int column) const noexcept;

    // Gives every cell this delay; active cells get a silent delay line of that many samples.
    void setDelay (int delayInSamples);

    const juce::Array<Cell*>& getActiveCells() const noexcept { return activeCells; }

    // Carries numSamples of every active cell's source channel into its destination channel:
    // the first write into a destination record in a block replaces its samples, later writes add.
    void process (const MultiClientAudioSampleBuffer<float>& source,
                  MultiClientAudioSampleBuffer<float>& destination,
                  int numSamples) noexcept;

private:
    juce::OwnedArray<juce::OwnedArray<Cell>> grid;
    juce::Array<Cell*> activeCells;
    int mode = 0;
    int rows = 0;
    int columns = 0;

    bool shouldBeActive (const Cell& cell) const noexcept;
    void updateCell (Cell& cell, bool resetDelayLine);
    void ensureGrid (int numRows, int numColumns);
};
} // namespace vesk
