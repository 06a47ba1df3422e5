#include "instrument/sample/SampleFileReader.h"

#include "framework/objects/BoundedFile.h"
#include "framework/gui/AudioFormatManagerEx.h"
#include "instrument/sample/FileIdentity.h"
#include "instrument/sample/SampleFileCheck.h"
#include "instrument/files/RegularFile.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <list>
#include <mutex>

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

// A check made, and whether a file it found cut short was said to be so.
struct Check
{
    explicit Check (CheckedSampleFile&& c) : checked (std::move (c)) {}
    const CheckedSampleFile checked;
    std::atomic<bool> cutShortSaid { false };
};

// The last checks made in the process, each kept while its file is unchanged: the engine opens
// a reader on its sample at every edit of its window, and the check of a long Ogg Vorbis file
// walks all its pages.
class RecentChecks
{
public:
    std::shared_ptr<Check> find (const juce::String& path, const FileIdentity& identity)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        for (auto i = entries.begin(); i != entries.end(); ++i)
            if (i->path == path && i->identity == identity)
            {
                entries.splice (entries.begin(), entries, i);
                return entries.front().checked;
            }
        return nullptr;
    }

    void add (const juce::String& path, const FileIdentity& identity, std::shared_ptr<Check> checked)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        entries.push_front ({ path, identity, std::move (checked) });
        if (entries.size() > maxEntries)
            entries.pop_back();
    }

private:
    struct Entry
    {
        juce::String path;
        FileIdentity identity;
        std::shared_ptr<Check> checked;
    };

    static constexpr size_t maxEntries = 16;
    std::mutex mutex;
    std::list<Entry> entries;
};

std::shared_ptr<Check> checkedSampleFile (const juce::File& file)
{
    static RecentChecks recent;

    // The file is identified before it is checked: a change while it is checked identifies it
    // anew at the next open.
    const auto identity = FileIdentity::of (file);
    if (identity)
        if (auto found = recent.find (file.getFullPathName(), *identity))
            return found;

    auto checked = std::make_shared<Check> (checkSampleFile (file));
    if (identity)
        recent.add (file.getFullPathName(), *identity, checked);
    return checked;
}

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

// The decoder's channel for each channel read, where the format orders its channels otherwise
// than WAV: Vorbis puts the centre between the front left and right (and the low-frequency
// channel last) in files of three to eight channels. Null where the orders are the same.
const int* decoderChannelOrder (const SampleLayout& layout)
{
    static const int vorbis[][SampleFileReader::maxReorderedChannels] = {
        { 0, 2, 1 },                // left, centre, right
        { 0, 1, 2, 3 },             // quadraphonic sound, in WAV's order already (not reordered)
        { 0, 2, 1, 3, 4 },          // 5.0
        { 0, 2, 1, 5, 3, 4 },       // 5.1
        { 0, 2, 1, 6, 5, 3, 4 },    // 6.1: left, centre, right, the sides, the back centre, LFE
        { 0, 2, 1, 7, 5, 6, 3, 4 }, // 7.1: left, centre, right, the sides, the backs, LFE
    };
    if (layout.format != SampleFormat::oggVorbis || layout.numChannels < 3 || layout.numChannels > 8 || layout.numChannels == 4)
        return nullptr;
    return vorbis[layout.numChannels - 3];
}

// Whether the decoder opened with the layout the check found: it read the same header.
bool hasLayout (const juce::AudioFormatReader& decoder, const SampleLayout& layout)
{
    return (int) decoder.numChannels == layout.numChannels && decoder.sampleRate == layout.sampleRate
        && (int) decoder.bitsPerSample == layout.bitsPerSample + layout.padBits && decoder.usesFloatingPointData == layout.floatingPoint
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
    auto reader = open (file, why, true);
    if (reader == nullptr && why.isNotEmpty())
        reportIgnored (file.getFullPathName(), why);
    return reader;
}

juce::String SampleFileReader::whyNotRead (const juce::File& file)
{
    juce::String why;
    if (open (file, why, false) != nullptr)
        return {};
    return why.isNotEmpty() ? why : juce::String ("no decoder is registered");
}

std::unique_ptr<SampleFileReader> SampleFileReader::open (const juce::File& file, juce::String& why, bool sayCutShort)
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
    const auto check = checkedSampleFile (file);
    const auto& checked = check->checked;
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

    // A file cut short is said to be so once for each check of it.
    if (sayCutShort && checked.cutShort.isNotEmpty() && ! check->cutShortSaid.exchange (true))
        writeLogLine ("Quelix: " + quoteForLog (file.getFullPathName()) + " is cut short: " + checked.cutShort + "; the "
                      + juce::String (decoder->lengthInSamples) + " frames it holds are played.");

    // Opening may look at the end of the file (to learn its length); only reads after it count.
    watcher->ended = false;
    std::unique_ptr<SampleFileReader> reader (new SampleFileReader (std::move (decoder), checked.layout));
    reader->dataEnded = &watcher->ended;
    return reader;
}

SampleFileReader::SampleFileReader (std::unique_ptr<juce::AudioFormatReader> d, const SampleLayout& layout)
    : juce::AudioFormatReader (nullptr, d->getFormatName()),
      decoder (std::move (d)),
      decoderChannelOf (decoderChannelOrder (layout)),
      sampleMask (layout.padBits > 0 ? ~((1u << (32 - layout.bitsPerSample)) - 1) : ~0u)
{
    sampleRate = decoder->sampleRate;
    bitsPerSample = (unsigned int) layout.bitsPerSample;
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

    bool ok = false;
    if (decoderChannelOf == nullptr)
    {
        ok = decoder->readSamples (destSamples, numDestChannels, startOffsetInDestBuffer, startSampleInFile, numSamples);
    }
    else
    {
        int* inDecoderOrder[maxReorderedChannels] {};
        for (int c = juce::jmin (numDestChannels, (int) numChannels); --c >= 0;)
            inDecoderOrder[decoderChannelOf[c]] = destSamples[c];
        ok = decoder->readSamples (inDecoderOrder, (int) numChannels, startOffsetInDestBuffer, startSampleInFile, numSamples);
    }

    // The decoder gives each integer sample in the highest bits of an int: the bits below
    // the sample's own are the padding of its container.
    if (sampleMask != ~0u)
    {
        for (int c = 0; c < numDestChannels; ++c)
            if (destSamples[c] != nullptr)
                for (auto* s = destSamples[c] + startOffsetInDestBuffer, *end = s + numSamples; s != end; ++s)
                    *s = (int) ((juce::uint32) *s & sampleMask);
    }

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
