#include "instrument/sample/SampleFileReader.h"

#include "framework/gui/AudioFormatManagerEx.h"
#include "instrument/files/RegularFile.h"

#include <cmath>
#include <cstring>

namespace vesk
{
namespace
{
// An AIFF ("FORM" ... "AIFF"/"AIFC") must have a sound-data chunk that lies whole within the
// file: the decoder reads from an offset it never set when the chunk is missing, and past the end
// of the file when it is cut short. Anything that doesn't start like an AIFF passes.
bool isWholeIfAiff (const juce::File& file)
{
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return false;

    const auto size = in.getTotalLength();
    char form[12] {};
    if (in.read (form, 12) != 12 || std::memcmp (form, "FORM", 4) != 0
        || (std::memcmp (form + 8, "AIFF", 4) != 0 && std::memcmp (form + 8, "AIFC", 4) != 0))
        return true;

    for (juce::int64 position = 12; position + 8 <= size;)
    {
        char id[4] {};
        in.setPosition (position);
        if (in.read (id, 4) != 4)
            return false;
        const auto chunkSize = (juce::int64) (juce::uint32) in.readIntBigEndian();
        const auto dataStart = position + 8;

        if (std::memcmp (id, "SSND", 4) == 0)
        {
            if (chunkSize < 8 || dataStart + chunkSize > size)
                return false;
            const auto offset = (juce::int64) (juce::uint32) in.readIntBigEndian();
            return offset <= chunkSize - 8;
        }

        position = dataStart + chunkSize + (chunkSize & 1);
    }

    return false;
}
} // namespace

std::unique_ptr<SampleFileReader> SampleFileReader::open (const juce::File& file)
{
    if (! isRegularFile (file) || ! isWholeIfAiff (file))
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
