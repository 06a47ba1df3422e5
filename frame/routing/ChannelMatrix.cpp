/*
 * Holds a grid of cells that only grows, plus the list of active cells that process walks.
 * setSize, setMode, setGain and setDelay each re-evaluate cells through updateCell, which adds a
 * cell to the active list or removes it and sizes its delay line. process then mixes each active
 * cell's source channel into its destination channel, delayed and scaled. A destination record's
 * write counter decides whether that mix replaces or adds.
 */
#include "frame/routing/ChannelMatrix.h"

namespace vesk
{
void ChannelMatrix::ensureGrid (int numRows, int numColumns)
{
    // Rows and columns are only ever added, so cells outside a smaller extent keep their gain and
    // delay.
    while (grid.size() < numRows)
        grid.add (new juce::OwnedArray<Cell>());

    for (int r = 0; r < grid.size(); ++r)
    {
        auto& row = *grid.getUnchecked (r);
        while (row.size() < numColumns)
        {
            auto* cell = row.add (new Cell());
            // Each cell records its own position, which is the index it was appended at.
            cell->row = r;
            cell->column = row.size() - 1;
            cell->matrix = this;
        }
    }
}

void ChannelMatrix::setSize (int numRows, int numColumns)
{
    // Negative extents become 0, which leaves every cell inactive.
    rows = juce::jmax (0, numRows);
    columns = juce::jmax (0, numColumns);
    ensureGrid (rows, columns);

    // Every cell in the grid is re-evaluated, including those outside the new extent, so they drop
    // out of the active list.
    for (auto* row : grid)
        for (auto* cell : *row)
            updateCell (*cell, false);
}

void ChannelMatrix::setMode (int newMode)
{
    mode = newMode;
    for (auto* row : grid)
        for (auto* cell : *row)
            updateCell (*cell, false);
}

ChannelMatrix::Cell* ChannelMatrix::getCell (int row, int column) const noexcept
{
    // Out-of-range indices give null, because juce::OwnedArray::operator[] checks its bounds.
    if (auto* r = grid[row])
        return (*r)[column];

    return nullptr;
}

void ChannelMatrix::setGain (int row, int column, float gain)
{
    if (auto* cell = getCell (row, column))
    {
        cell->gain = gain;
        updateCell (*cell, false);
    }
}

float ChannelMatrix::getGain (int row, int column) const noexcept
{
    auto* cell = getCell (row, column);
    return cell != nullptr ? cell->gain : 0.0f;
}

bool ChannelMatrix::shouldBeActive (const Cell& cell) const noexcept
{
    // Example: with mode 0 a cell at gain 0 is inactive; with mode 2 it stays active and writes
    // scaled silence.
    return cell.row < rows && cell.column < columns && (cell.gain != 0.0f || mode == keepSilentCells);
}

void ChannelMatrix::updateCell (Cell& cell, bool resetDelayLine)
{
    if (shouldBeActive (cell))
    {
        activeCells.addIfNotAlreadyThere (&cell);
        // A line is rebuilt only when asked to or when its length differs from the delay, so
        // changing a gain keeps the samples in flight.
        if (resetDelayLine || cell.delayBuffer.getNumSamples() != cell.delay)
        {
            cell.position = 0;
            cell.delayBuffer.setSize (1, cell.delay, false, false, true);
            cell.delayBuffer.clear();
        }
    }
    else
    {
        activeCells.removeFirstMatchingValue (&cell);
        cell.position = 0;
        // An inactive cell drops its delay line, and process never reads an inactive cell.
        cell.delayBuffer.setSize (1, 0);
    }
}

void ChannelMatrix::setDelay (int delayInSamples)
{
    delayInSamples = juce::jmax (0, delayInSamples);
    for (auto* row : grid)
        for (auto* cell : *row)
        {
            cell->delay = delayInSamples;
            // Passing true clears every active line, so each starts from silence with the new
            // delay.
            updateCell (*cell, true);
        }
}

void ChannelMatrix::process (const MultiClientAudioSampleBuffer<float>& source,
                             MultiClientAudioSampleBuffer<float>& destination,
                             int numSamples) noexcept
{
    for (auto* cell : activeCells)
    {
        if (cell->row >= source.getNumChannels() || cell->column >= destination.getNumChannels())
            continue;

        auto* in = source.getRecord (cell->row);
        auto* out = destination.getRecord (cell->column);
        // A client record shorter than the block limits this cell to that record's length.
        const int n = juce::jmin (numSamples, in->length, out->length);
        if (n <= 0 || in->data == nullptr || out->data == nullptr)
            continue;

        // The counter rises after each cell, so when two source channels feed one destination the
        // first copies and the second adds.
        const bool replace = ! out->isWritten();
        const float gain = cell->gain;
        const int delay = cell->delayBuffer.getNumSamples();

        if (delay == 0)
        {
            if (replace)
                juce::FloatVectorOperations::copyWithMultiply (out->data, in->data, gain, n);
            else
                juce::FloatVectorOperations::addWithMultiply (out->data, in->data, gain, n);
        }
        else
        {
            auto* line = cell->delayBuffer.getWritePointer (0);
            for (int i = 0; i < n; ++i)
            {
                // The old sample is read before the new one is stored, so a line of 3 samples
                // gives exactly 3 samples of lag. The position is kept across blocks.
                const float delayed = line[cell->position];
                line[cell->position] = in->data[i];
                if (++cell->position >= delay)
                    cell->position = 0;

                out->data[i] = replace ? delayed * gain : out->data[i] + delayed * gain;
            }
        }

        ++out->writeCounter;
    }
}
} // namespace vesk
