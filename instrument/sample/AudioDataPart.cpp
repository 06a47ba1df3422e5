/*
 * Loads one audio file for sharing. startLoading reads the file's properties with a short-lived
 * reader, then either leaves the samples on disk or has run decode them into a zero-padded buffer
 * published under the lock, and in both cases builds the overview. findNearestCrossing and snap
 * search that buffer for zero crossings, createXml embeds it as base64 WAV data, and
 * AudioDataReader plays it under the same lock. The buffer pointer is null while no samples are in
 * memory, and the methods here that read samples check it first.
 */
#include "instrument/sample/AudioDataPart.h"

#include "instrument/sample/AudioDataClient.h"
#include "instrument/sample/AudioDataOverviewImage.h"
#include "instrument/sample/SampleFileReader.h"
#include "instrument/timeline/Arrangement.h"
#include "instrument/files/RegularFile.h"

namespace vesk
{
namespace
{
// Frames decoded per chunk in run. A length of 1300 takes chunks of 512, 512 and 276, and progress
// goes 0.39, 0.79, 1.0.
constexpr int loadChunkFrames = 512;
// Padding frames around the samples; findNearestCrossing relies on it to read one frame beyond
// either end.
constexpr int bufferMargin = 32;

int lengthAsInt (juce::int64 length)
{
    // A negative length becomes 0 and one beyond the int range is capped, so 3,000,000,000 frames
    // become 2147483647.
    return (int) juce::jlimit ((juce::int64) 0, (juce::int64) std::numeric_limits<int>::max(), length);
}
} // namespace

AudioDataPart::AudioDataPart (const juce::File& file)
    : juce::Thread ("audiodataloaderthread"),
      uid (juce::Uuid())
{
    path = file;
}

AudioDataPart::~AudioDataPart()
{
    // Weak references, including the overview's, read null before any member is torn down.
    masterReference.clear();

    {
        const juce::ScopedLock sl (lock);
        // Cleared under the lock so that AudioDataReader, which copies under it, never sees a
        // pointer into memory that is about to go.
        buffer = nullptr;
    }

    // The overview may have been built on the buffer, so it goes before the buffer it reads.
    overview.reset();
    paddedBuffer.reset();
}

std::unique_ptr<juce::AudioFormatReader> AudioDataPart::openReader (const juce::File& file)
{
    return SampleFileReader::open (file);
}

bool AudioDataPart::clientsWantMemoryData() const
{
    // A client destroyed on another thread leaves the list under the registry's lock: it is held
    // for the whole walk.
    const juce::ScopedLock sl (ResourceManager::getLock());
    for (auto* c : getClients())
        if (auto* client = dynamic_cast<AudioDataClient*> (c))
            if (! client->getNoMemoryData())
                return true;

    return false;
}

void AudioDataPart::startLoading()
{
    // Taken before the file is read: a change while it is read shows at the next comparison.
    identity = FileIdentity::of (path);
    auto reader = openReader (path);
    if (reader == nullptr)
    {
        loadFailed = true;
        return;
    }

    numChannels = (int) reader->numChannels;
    length = lengthAsInt (reader->lengthInSamples);
    sampleRate = reader->sampleRate;
    bitsPerSample = (int) reader->bitsPerSample;
    // The file is not held open past reading its properties.
    reader.reset();

    if (! clientsWantMemoryData())
    {
        {
            const juce::ScopedLock sl (lock);
            buffer = nullptr;
        }
        // With no client wanting samples, the overview reads the file itself and loading counts as
        // done at once.
        overview = std::make_unique<AudioDataOverviewImage> (this, nullptr);
        progress = 1.0;
        loadFailed = false;
        return;
    }

    auto padded = std::make_unique<PaddedSampleBuffer> (numChannels, length, bufferMargin);
    // Cleared so that frames run never reaches, for example after the file stops opening, stay
    // silent.
    padded->getView().clear();

    {
        const juce::ScopedLock sl (lock);
        paddedBuffer = std::move (padded);
        // The pointer is published only after the buffer is fully allocated and cleared.
        buffer = &paddedBuffer->getView();
    }

    run();
    overview = std::make_unique<AudioDataOverviewImage> (this, buffer);
    loadFailed = false;
}

void AudioDataPart::run()
{
    progress = 0.0;
    framesLoaded = 0;

    // Stops at the end of the data, when asked to exit, or when the buffer has been withdrawn.
    while (framesLoaded.load() < length && ! threadShouldExit() && buffer != nullptr)
    {
        const auto start = framesLoaded.load();
        const auto n = juce::jmin (loadChunkFrames, length - start);

        // Each chunk has a reader of its own, so the file is not held open between chunks.
        // A file that can no longer be read leaves the rest of the buffer silent.
        auto reader = openReader (path);
        if (reader == nullptr)
            break;

        // At least one slot, so the block is never zero-sized for a file reporting no channels.
        juce::HeapBlock<float*> dest ((size_t) juce::jmax (1, numChannels));
        for (int c = 0; c < numChannels; ++c)
            dest[c] = buffer->getWritePointer (c, start);

        reader->read (dest.get(), numChannels, start, n);

        // framesLoaded grows only after a chunk is written, so frames below it are always decoded.
        framesLoaded = start + n;
        progress = (double) framesLoaded.load() / (double) length;
    }

    // Set even after a break, so a failed read ends the load instead of leaving it unfinished.
    progress = 1.0;
}

double AudioDataPart::getLength() const
{
    if (buffer != nullptr)
        return buffer->getNumSamples();

    return length;
}

int AudioDataPart::findNearestCrossing (int p) const
{
    // Without samples in memory there is nothing to look at: answer at once.
    if (buffer == nullptr)
        return -1;

    // A frame counts as a crossing only when every channel crosses there.
    const auto channels = buffer->getNumChannels();
    const auto total = (int) getLength();

    // Indices may reach one frame outside the samples; the buffer's zeroed margins cover them.
    auto crossesAt = [&] (int c)
    {
        int k1 = 1, k0 = 0;
        // Frame c is tested by comparing samples c-1 and c, and frame 0 by comparing samples 0 and
        // 1. Frames at or past the end reuse the last pair. A sample of exactly zero counts as a
        // crossing in both directions.
        if (c >= 1)
        {
            k1 = juce::jmin (total - 1, c);
            k0 = k1 - 1;
        }

        for (int ch = 0; ch < channels; ++ch)
        {
            const auto* data = buffer->getReadPointer (ch);
            const auto a = data[k0];
            const auto b = data[k1];
            if (! ((a <= 0.0f && b >= 0.0f) || (a >= 0.0f && b <= 0.0f)))
                return false;
        }
        return true;
    };

    // The search goes outward from p both ways. With p = 10, the backward scan finds 7 at distance
    // 2 (9, 8, 7) and the forward scan finds 12 at distance 2 (10, 11, 12). On a tie the earlier
    // crossing, 7, wins.
    int backward = -1, backwardDistance = 0;
    for (int c = p - 1; c >= 0; --c, ++backwardDistance)
        if (crossesAt (c))
        {
            backward = c;
            break;
        }

    int forward = -1, forwardDistance = 0;
    for (int c = juce::jmax (0, p); c <= total; ++c, ++forwardDistance)
        if (crossesAt (c))
        {
            forward = c;
            break;
        }

    if (backward < 0)
        return forward;
    if (forward < 0)
        return backward;

    return backwardDistance <= forwardDistance ? backward : forward;
}

double AudioDataPart::snap (double position)
{
    // The position is truncated toward zero before the search, and -1 is passed on unchanged.
    return (double) findNearestCrossing ((int) position);
}

std::unique_ptr<ArrangementItem> AudioDataPart::newArrangementItem()
{
    return nullptr;
}

std::unique_ptr<juce::XmlElement> AudioDataPart::createXml()
{
    auto element = std::make_unique<juce::XmlElement> ("wavedata");
    element->setAttribute ("uid", uid.toString());
    element->setAttribute ("name", getName());

    // Without samples in memory there is nothing to embed.
    if (buffer == nullptr || buffer->getNumChannels() <= 0)
        return element;

    juce::MemoryBlock block;
    {
        // The writer owns the stream once it is created; on failure the stream is still the
        // caller's to delete.
        auto* stream = new juce::MemoryOutputStream (block, true);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream, sampleRate, (unsigned int) buffer->getNumChannels(), bitsPerSample, {}, 0));

        if (writer == nullptr)
        {
            delete stream;
            return element;
        }

        AudioDataReader reader (*this);
        // The samples are pulled through AudioDataReader in blocks of 2048 frames. The writer is
        // destroyed at the end of this scope, which finishes the WAV data in block before it is
        // encoded.
        writer->writeFromAudioSource (reader, length, 2048);
    }

    element->addTextElement (block.toBase64Encoding());
    return element;
}

void AudioDataPart::setKept (bool shouldBeKept)
{
    // A kept part whose file is gone stays kept: nothing could load it again.
    if (shouldBeKept || path.existsAsFile())
        kept = shouldBeKept;
}

void AudioDataPart::load()
{
    // A path that is not a regular file fails at once without being read.
    if (isRegularFile (path))
        startLoading();
    else
        loadFailed = true;
}

void AudioDataPart::releaseFiles()
{
    // Does nothing while no overview exists yet.
    if (overview != nullptr)
        overview->askToStop();
}

void AudioDataPart::paint (juce::Graphics& g, juce::Rectangle<int> area)
{
    if (overview == nullptr || numChannels < 1)
        return;

    // The height is split into equal whole-pixel bands. A height of 100 over 3 channels gives
    // bands of 33 and leaves one pixel row unused. Each band shows its channel's whole length.
    const auto band = area.getHeight() / numChannels;
    for (int c = 0; c < numChannels; ++c)
        overview->paint (g, 0, c * band, area.getWidth(), band, c, 0.0, 1.0);
}

//==============================================================================
AudioDataReader::AudioDataReader (AudioDataPart& p)
    : part (p)
{
    if (auto* b = part.getBuffer(); b != nullptr && b->getNumChannels() > 0)
    {
        left = b->getReadPointer (0);
        // For mono data both output channels read the same samples.
        right = b->getNumChannels() == 2 ? b->getReadPointer (1) : left;
    }
}

void AudioDataReader::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    auto* dest = info.buffer;
    if (dest == nullptr || dest->getNumChannels() < 1 || info.numSamples <= 0)
        return;

    // Example: with length 1000, position 900 and 256 frames asked, end is 1000, so 100 frames are
    // copied and the remaining 156 are cleared. The position then becomes 1156, and every later
    // block is silent.
    const auto end = (int) juce::jmin (part.getLength(), (double) position + info.numSamples);
    int copied = 0;

    {
        const juce::ScopedLock sl (part.getLock());
        if (left != nullptr && position >= 0 && position < end)
        {
            copied = end - position;
            dest->copyFrom (0, info.startSample, left + position, copied);
            if (dest->getNumChannels() > 1)
                dest->copyFrom (1, info.startSample, right + position, copied);
            position = end;
        }
    }

    if (copied < info.numSamples)
    {
        const auto rest = info.numSamples - copied;
        for (int c = 0; c < juce::jmin (2, dest->getNumChannels()); ++c)
            dest->clear (c, info.startSample + copied, rest);
        // The position advances by the full block even past the data, so the reported position
        // keeps in step with what was played.
        position += rest;
    }

    // Only two channels are played: any further ones are silent, not what the buffer held.
    for (int c = 2; c < dest->getNumChannels(); ++c)
        dest->clear (c, info.startSample, info.numSamples);
}
} // namespace vesk
