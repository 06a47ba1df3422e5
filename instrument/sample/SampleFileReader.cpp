#include "instrument/sample/SampleFileReader.h"

#include "framework/objects/BoundedFile.h"
#include "framework/gui/AudioFormatManagerEx.h"
#include "instrument/sample/SampleFileCheck.h"
#include "instrument/files/RegularFile.h"

#include <atomic>
#include <cmath>
#include <cstring>

namespace vesk
{
namespace
{
// Reads through another stream and notes when the decoder reached its end: a read that found
// nothing more, or the question whether the stream is exhausted answered yes.
class EndWatchingStream : public juce::InputStream
{
public:
    explicit EndWatchingStream (std::unique_ptr<juce::InputStream> source) : in (std::move (source)) {}

    juce::int64 getTotalLength() override { return in->getTotalLength(); }
    juce::int64 getPosition() override { return in->getPosition(); }
    bool setPosition (juce::int64 position) override { return in->setPosition (position); }

    bool isExhausted() override
    {
        const bool exhausted = in->isExhausted();
        ended = ended || exhausted;
        return exhausted;
    }

    int read (void* dest, int numBytes) override
    {
        const auto n = in->read (dest, numBytes);
        ended = ended || (numBytes > 0 && n <= 0);
        return n;
    }

    std::atomic<bool> ended { false };

private:
    std::unique_ptr<juce::InputStream> in;
};

// The registered decoder of the format, the last registered first (as the format manager
// chooses one).
juce::AudioFormat* decoderOf (const juce::AudioFormatManager& formats, SampleFormat format)
{
    for (int i = formats.getNumKnownFormats(); --i >= 0;)
    {
        auto* f = formats.getKnownFormat (i);
        const bool fits = (format == SampleFormat::wav && dynamic_cast<juce::WavAudioFormat*> (f) != nullptr)
                       || (format == SampleFormat::aiff && dynamic_cast<juce::AiffAudioFormat*> (f) != nullptr)
                       || (format == SampleFormat::flac && dynamic_cast<juce::FlacAudioFormat*> (f) != nullptr)
                       || (format == SampleFormat::oggVorbis && dynamic_cast<juce::OggVorbisAudioFormat*> (f) != nullptr);
        if (fits)
            return f;
    }
    return nullptr;
}

juce::String nameOf (SampleFormat format)
{
    switch (format)
    {
        case SampleFormat::wav: return "WAV";
        case SampleFormat::aiff: return "AIFF";
        case SampleFormat::flac: return "FLAC";
        case SampleFormat::oggVorbis: return "Ogg Vorbis";
    }
    return {};
}

// Whether the decoder opened with the layout the check found: it read the same header.
bool hasLayout (const juce::AudioFormatReader& decoder, const SampleLayout& layout)
{
    return (int) decoder.numChannels == layout.numChannels && decoder.sampleRate == layout.sampleRate
        && (int) decoder.bitsPerSample == layout.bitsPerSample && decoder.usesFloatingPointData == layout.floatingPoint
        && decoder.lengthInSamples >= layout.minFrames && decoder.lengthInSamples <= layout.maxFrames;
}
} // namespace

std::unique_ptr<SampleFileReader> SampleFileReader::open (const juce::File& file)
{
    // What is not a regular file is never opened, and nothing is said of it here: the caller
    // keeps it as a file that is missing, or says why it wasn't taken.
    if (! isRegularFile (file))
        return nullptr;

    juce::String why;
    auto reader = open (file, why);
    if (reader == nullptr && why.isNotEmpty())
        reportIgnored (file.getFullPathName(), why);
    return reader;
}

juce::String SampleFileReader::whyNotRead (const juce::File& file)
{
    juce::String why;
    if (open (file, why) != nullptr)
        return {};
    return why.isNotEmpty() ? why : juce::String ("no decoder is registered");
}

std::unique_ptr<SampleFileReader> SampleFileReader::open (const juce::File& file, juce::String& why)
{
    if (! isRegularFile (file))
    {
        why = whyNotRegularFile (file);
        return nullptr;
    }

    auto* formats = AudioFormatManagerEx::getInstance();
    if (formats == nullptr)
        return nullptr;

    // Our own check of the file's layout, before any decoder sees it; the decoder is chosen by
    // what the file holds, and reads only the checked view of it.
    auto checked = checkSampleFile (file);
    if (checked.isRefused())
    {
        why = checked.refusal;
        return nullptr;
    }

    auto* format = decoderOf (*formats, checked.layout.format);
    if (format == nullptr)
    {
        why = "it is a " + nameOf (checked.layout.format) + " file, and no " + nameOf (checked.layout.format) + " decoder is registered";
        return nullptr;
    }

    auto view = checked.view.open (file);
    if (view == nullptr)
    {
        why = "it cannot be opened for reading";
        return nullptr;
    }

    auto stream = std::make_unique<EndWatchingStream> (std::move (view));
    auto* watcher = stream.get();
    std::unique_ptr<juce::AudioFormatReader> decoder (format->createReaderFor (stream.release(), true));
    if (decoder == nullptr || ! hasLayout (*decoder, checked.layout))
    {
        why = "it is damaged: the " + nameOf (checked.layout.format) + " decoder cannot read what its header describes";
        return nullptr;
    }

    // Opening may look at the end of the file (to learn its length); only reads after it count.
    watcher->ended = false;
    std::unique_ptr<SampleFileReader> reader (new SampleFileReader (std::move (decoder)));
    reader->dataEnded = &watcher->ended;
    return reader;
}

SampleFileReader::SampleFileReader (std::unique_ptr<juce::AudioFormatReader> d)
    : juce::AudioFormatReader (nullptr, d->getFormatName()),
      decoder (std::move (d))
{
    sampleRate = decoder->sampleRate;
    bitsPerSample = decoder->bitsPerSample;
    lengthInSamples = juce::jmax ((juce::int64) 0, decoder->lengthInSamples);
    numChannels = decoder->numChannels;
    usesFloatingPointData = decoder->usesFloatingPointData;
    metadataValues = decoder->metadataValues;
}

bool SampleFileReader::hasReachedEndOfData() const noexcept
{
    return dataEnded != nullptr && dataEnded->load();
}

bool SampleFileReader::readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                                    juce::int64 startSampleInFile, int numSamples)
{
    clearSamplesBeyondAvailableLength (destSamples, numDestChannels, startOffsetInDestBuffer,
                                       startSampleInFile, numSamples, lengthInSamples);
    if (numSamples <= 0)
        return true;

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
                data[i] = std::isfinite (data[i]) ? juce::jlimit (-maxSampleMagnitude, maxSampleMagnitude, data[i]) : 0.0f;
        }
    }

    return ok;
}
} // namespace vesk
