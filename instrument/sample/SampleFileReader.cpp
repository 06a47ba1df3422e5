#include "instrument/sample/SampleFileReader.h"

#include "framework/gui/AudioFormatManagerEx.h"
#include "instrument/files/RegularFile.h"

#include <cmath>

namespace vesk
{
std::unique_ptr<SampleFileReader> SampleFileReader::open (const juce::File& file)
{
    if (! isRegularFile (file))
        return nullptr;

    auto* formats = AudioFormatManagerEx::getInstance();
    if (formats == nullptr)
        return nullptr;

    std::unique_ptr<juce::AudioFormatReader> decoder (formats->createReaderFor (file));
    if (decoder == nullptr)
        return nullptr;

    return std::unique_ptr<SampleFileReader> (new SampleFileReader (std::move (decoder)));
}

SampleFileReader::SampleFileReader (std::unique_ptr<juce::AudioFormatReader> d)
    : juce::AudioFormatReader (nullptr, d->getFormatName()),
      decoder (std::move (d))
{
    sampleRate = decoder->sampleRate;
    bitsPerSample = decoder->bitsPerSample;
    lengthInSamples = decoder->lengthInSamples;
    numChannels = decoder->numChannels;
    usesFloatingPointData = decoder->usesFloatingPointData;
    metadataValues = decoder->metadataValues;
}

bool SampleFileReader::readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                                    juce::int64 startSampleInFile, int numSamples)
{
    const bool ok = decoder->readSamples (destSamples, numDestChannels, startOffsetInDestBuffer,
                                          startSampleInFile, numSamples);

    if (usesFloatingPointData)
    {
        for (int c = 0; c < numDestChannels; ++c)
        {
            if (destSamples[c] == nullptr)
                continue;

            auto* data = reinterpret_cast<float*> (destSamples[c]) + startOffsetInDestBuffer;
            for (int i = 0; i < numSamples; ++i)
                if (! std::isfinite (data[i]))
                    data[i] = 0.0f;
        }
    }

    return ok;
}
} // namespace vesk
