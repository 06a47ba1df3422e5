#include "instrument/sample/SampleFileReader.h"

#include "framework/objects/BoundedFile.h"
#include "framework/gui/AudioFormatManagerEx.h"
#include "instrument/sample/BufferedFileStream.h"
#include "instrument/files/RegularFile.h"

#include <atomic>
#include <cmath>
#include <cstring>

namespace vesk
{
namespace
{
// An AIFF ("FORM" ... "AIFF"/"AIFC") must have a sound-data chunk that lies whole within the
// file: the decoder reads from an offset it never set when the chunk is missing, and past the end
// of the file when it is cut short. Anything that doesn't start like an AIFF passes, and so does
// a file that can't be opened (no decoder opens it either).
bool isWholeIfAiff (const juce::File& file)
{
    auto in = openBufferedFile (file);
    if (in == nullptr)
        return true;

    const auto size = in->getTotalLength();
    char form[12] {};
    if (in->read (form, 12) != 12 || std::memcmp (form, "FORM", 4) != 0
        || (std::memcmp (form + 8, "AIFF", 4) != 0 && std::memcmp (form + 8, "AIFC", 4) != 0))
        return true;

    for (juce::int64 position = 12; position + 8 <= size;)
    {
        char id[4] {};
        in->setPosition (position);
        if (in->read (id, 4) != 4)
            return false;
        const auto chunkSize = (juce::int64) (juce::uint32) in->readIntBigEndian();
        const auto dataStart = position + 8;

        if (std::memcmp (id, "SSND", 4) == 0)
        {
            if (chunkSize < 8 || dataStart + chunkSize > size)
                return false;
            const auto offset = (juce::int64) (juce::uint32) in->readIntBigEndian();
            return offset <= chunkSize - 8;
        }

        position = dataStart + chunkSize + (chunkSize & 1);
    }

    return false;
}

// JUCE's WAV and AIFF decoders convert 8, 16, 24 and 32-bit integer samples and 32-bit float
// ones; for any other size in the header they write nothing into the caller's buffer, whose
// old content (never written memory, in a fresh buffer) would then be played and scanned.
bool isReadableSampleFormat (const juce::AudioFormat& format, const juce::AudioFormatReader& decoder)
{
    if (dynamic_cast<const juce::WavAudioFormat*> (&format) == nullptr
        && dynamic_cast<const juce::AiffAudioFormat*> (&format) == nullptr)
        return true;

    const auto bits = decoder.bitsPerSample;
    if (decoder.usesFloatingPointData)
        return bits == 32;
    return bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// Where the chunk with this id starts (after its id and size) in a RIFF WAV, or -1 when the file
// isn't one or has no such chunk.
juce::int64 wavChunkStart (const juce::File& file, const char* chunkId)
{
    auto in = openBufferedFile (file);
    char riff[12] {};
    if (in == nullptr || in->read (riff, 12) != 12
        || (std::memcmp (riff, "RIFF", 4) != 0 && std::memcmp (riff, "RF64", 4) != 0) || std::memcmp (riff + 8, "WAVE", 4) != 0)
        return -1;

    const auto size = in->getTotalLength();
    for (juce::int64 position = 12; position + 8 <= size;)
    {
        char id[4] {};
        in->setPosition (position);
        if (in->read (id, 4) != 4)
            return -1;
        const auto chunkSize = (juce::int64) (juce::uint32) in->readInt();
        if (std::memcmp (id, chunkId, 4) == 0)
            return position + 8;
        position += 8 + chunkSize + (chunkSize & 1);
    }
    return -1;
}

// Why the decoder of the format that claims the file's name opened nothing on it: for a WAV
// whose samples are encoded in a way JUCE's decoder doesn't read, that encoding.
juce::String whyNotDecoded (const juce::File& file, const juce::AudioFormat& format)
{
    if (dynamic_cast<const juce::WavAudioFormat*> (&format) != nullptr)
    {
        const auto formatChunk = wavChunkStart (file, "fmt ");
        auto in = openBufferedFile (file);
        if (formatChunk >= 0 && in != nullptr && in->setPosition (formatChunk))
        {
            const auto tag = (int) (juce::uint16) in->readShort();
            if (tag == 6 || tag == 7)
                return juce::String ("its samples are ") + (tag == 6 ? "A-law" : "mu-law")
                     + " encoded, which the WAV decoder does not read";
            if (tag != 1 && tag != 3 && tag != 0xfffe)
                return "its samples are in WAV encoding 0x" + juce::String::toHexString (tag).paddedLeft ('0', 4)
                     + ", which the WAV decoder does not read";
        }
    }

    // JUCE names its formats "WAV file", "Ogg-Vorbis file" ...
    auto formatName = format.getFormatName();
    if (formatName.endsWith (" file"))
        formatName = formatName.dropLastCharacters (5);
    return "the " + formatName + " decoder cannot read it: it is damaged, cut short or encoded in a way the decoder does not know";
}

// Reads through a file and notes when the decoder reached its end: a read that found nothing
// more, or the question whether the stream is exhausted answered yes.
class EndWatchingStream : public juce::InputStream
{
public:
    explicit EndWatchingStream (const juce::File& file) : in (openBufferedFile (file)) {}

    bool openedOk() const { return in != nullptr; }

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
} // namespace

std::unique_ptr<SampleFileReader> SampleFileReader::open (const juce::File& file)
{
    if (! isRegularFile (file))
        return nullptr;

    if (! isWholeIfAiff (file))
    {
        reportIgnored (file.getFullPathName(), "it is an AIFF whose sound data is missing or runs past the end of the file");
        return nullptr;
    }

    auto* formats = AudioFormatManagerEx::getInstance();
    if (formats == nullptr)
        return nullptr;

    // The format is chosen by the file's name, as the format manager does, and the decoder
    // reads through a stream that notes when the data ends.
    juce::AudioFormat* claimedBy = nullptr;
    for (int i = 0; i < formats->getNumKnownFormats(); ++i)
    {
        auto* format = formats->getKnownFormat (i);
        if (! format->canHandleFile (file))
            continue;

        auto stream = std::make_unique<EndWatchingStream> (file);
        if (! stream->openedOk())
        {
            reportIgnored (file.getFullPathName(), "it cannot be opened for reading");
            return nullptr;
        }

        auto* watcher = stream.get();
        std::unique_ptr<juce::AudioFormatReader> decoder (format->createReaderFor (stream.release(), true));
        if (decoder == nullptr)
        {
            claimedBy = format;
            continue;
        }

        if (! isReadableSampleFormat (*format, *decoder))
        {
            reportIgnored (file.getFullPathName(),
                           "its samples are " + juce::String (decoder->bitsPerSample) + "-bit "
                               + (decoder->usesFloatingPointData ? "float" : "integer")
                               + ", and only 8, 16, 24 and 32-bit integer or 32-bit float samples are read");
            return nullptr;
        }

        // Opening may look at the end of the file (to learn its length); only reads after it count.
        watcher->ended = false;
        std::unique_ptr<SampleFileReader> reader (new SampleFileReader (std::move (decoder)));
        reader->dataEnded = &watcher->ended;
        reader->limitToData (file);
        return reader;
    }

    reportIgnored (file.getFullPathName(), claimedBy != nullptr ? whyNotDecoded (file, *claimedBy)
                                                                : "it is not named as a file of an audio format this plug-in reads");
    return nullptr;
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

void SampleFileReader::limitToData (const juce::File& file)
{
    // A WAV's header may claim more frames than its data chunk holds; the bytes in the file
    // are what counts. (An AIFF's sound data lies whole within the file, or it isn't opened.)
    const auto bytesPerFrame = (juce::int64) (numChannels * bitsPerSample / 8);
    if (bytesPerFrame <= 0)
        return;

    const auto dataStart = wavChunkStart (file, "data");
    if (dataStart >= 0)
        lengthInSamples = juce::jmin (lengthInSamples, juce::jmax ((juce::int64) 0, file.getSize() - dataStart) / bytesPerFrame);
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
