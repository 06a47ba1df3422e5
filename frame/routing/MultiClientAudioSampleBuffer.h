#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <memory>

namespace vesk
{
// One channel of a MultiClientAudioSampleBuffer. Its data points either at the record's own
// storage or at samples that belong to a client (the host's buffer, for example), which then
// sets data, length and lastIndex itself.
template <typename SampleType>
struct ChannelRecord
{
    float lastIndex = -1.0f;       // length - 1, as a float
    int length = 0;                // valid samples at data
    SampleType* data = nullptr;    // own storage or a client's samples
    int capacity = 0;              // size of the own storage in samples
    std::unique_ptr<SampleType[]> ownStorage;
    int writeCounter = 0;          // writes into the channel in the current block

    void clearCounters() noexcept { writeCounter = 0; }
    bool isWritten() const noexcept { return writeCounter != 0; }

    // Points data at the client's samples for this block.
    void pointAt (SampleType* samples, int numSamples) noexcept
    {
        data = samples;
        length = numSamples;
        lastIndex = (float) (numSamples - 1);
    }
};

// A set of channels whose records own storage or point at a client's samples. Records are added
// when the channel count grows and never removed; own storage only ever grows.
template <typename SampleType>
class MultiClientAudioSampleBuffer
{
public:
    using Record = ChannelRecord<SampleType>;

    MultiClientAudioSampleBuffer() { records.add (new Record()); }
    virtual ~MultiClientAudioSampleBuffer() = default;

    int getSize() const noexcept { return size; }
    int getNumChannels() const noexcept { return numChannels; }
    int getNumRecords() const noexcept { return records.size(); }

    // The record of a channel, or null for an index without a record.
    Record* getRecord (int channel) const noexcept { return records[channel]; }

    // Gives numChannelsToUse channels of at least numSamples own storage each. Allocates only
    // when a record's storage is smaller than numSamples (or a record has to be added).
    void setSize (int numChannelsToUse, int numSamples)
    {
        numChannelsToUse = std::max (0, numChannelsToUse);
        numSamples = std::max (0, numSamples);

        while (records.size() < numChannelsToUse)
            records.add (new Record());

        numChannels = numChannelsToUse;
        size = numSamples;

        for (int i = numChannels; --i >= 0;)
        {
            auto& r = *records.getUnchecked (i);
            if (r.capacity < numSamples)
            {
                r.ownStorage.reset (new SampleType[(size_t) numSamples]);
                r.capacity = numSamples;
            }
            r.data = r.ownStorage.get();
            r.length = std::min (r.capacity, numSamples);
            r.lastIndex = (float) (r.length - 1);
        }
    }

    void clearCounters() noexcept
    {
        for (int i = records.size(); --i >= 0;)
            records.getUnchecked (i)->clearCounters();
    }

private:
    int size = 0;
    int numChannels = 1;
    juce::OwnedArray<Record> records;

    JUCE_DECLARE_NON_COPYABLE (MultiClientAudioSampleBuffer)
};
} // namespace vesk
