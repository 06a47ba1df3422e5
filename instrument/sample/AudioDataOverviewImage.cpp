#include "instrument/sample/AudioDataOverviewImage.h"

#include "framework/gui/FrubelLook.h"
#include "instrument/sample/AudioDataPart.h"
#include "instrument/sample/PeakCacheFile.h"
#include "instrument/files/RegularFile.h"

namespace vesk
{
AudioDataOverviewImage::AudioDataOverviewImage (AudioDataPart* owner, const juce::AudioBuffer<float>* buffer)
    : juce::Thread ("loverviewimage"),
      part (owner)
{
    setSource (owner != nullptr ? owner->getPath() : juce::File(), buffer);
}

AudioDataOverviewImage::~AudioDataOverviewImage()
{
    stopScanning();
    sendClassMessage (classMessage::moved);
    masterReference.clear();
    fileReader.reset();
    peaks.reset();
}

AudioDataPart* AudioDataOverviewImage::getPart() const
{
    return part.get();
}

void AudioDataOverviewImage::stopScanning()
{
    // The thread looks at the request between every block and every file step, so it ends
    // promptly; it is never killed, which could leave a half-written file or a held lock.
    signalThreadShouldExit();
    waitForThreadToExit (-1);
}

void AudioDataOverviewImage::setSource (const juce::File& newFile, const juce::AudioBuffer<float>* buffer)
{
    if (newFile == file && buffer == source && (peaks != nullptr || isThreadRunning()))
        return;

    stopScanning();
    progress.columnsDone = 0;
    progress.framesDone = 0;
    readFromCache = false;
    source = buffer;
    {
        const juce::ScopedLock sl (peaksLock);
        peaks.reset();
    }
    fileReader.reset();
    file = juce::File();
    totalFrames = 0;

    juce::int64 length = 0;
    int channels = 0;

    if (isRegularFile (newFile))
    {
        cacheFile = newFile.withFileExtension ("wpk");
        fileReader = AudioDataPart::openReader (newFile);
        if (fileReader == nullptr)
            return;

        file = newFile;
        length = fileReader->lengthInSamples;
        channels = (int) fileReader->numChannels;
    }
    else
    {
        if (buffer == nullptr)
            return;

        length = buffer->getNumSamples();
        channels = buffer->getNumChannels();
    }

    const auto peakFrames = PeakScanner::getNumPeakFrames (length);
    if (channels <= 0 || peakFrames <= 0 || peakFrames > std::numeric_limits<int>::max())
        return;

    // A file's header may claim more than it holds: the peaks start small and grow with what
    // is really read.
    const auto capacity = fileReader != nullptr ? juce::jmin (peakFrames, (juce::int64) initialPeakFrames) : peakFrames;
    totalFrames = length;
    {
        auto fresh = std::make_unique<juce::AudioBuffer<float>> (channels, (int) capacity);
        fresh->clear();
        const juce::ScopedLock sl (peaksLock);
        peaks = std::move (fresh);
    }
    startThread (juce::Thread::Priority::low);
}

juce::AudioBuffer<float>* AudioDataOverviewImage::peaksWithRoomFor (juce::int64 peakFramesNeeded)
{
    const auto most = PeakScanner::getNumPeakFrames (totalFrames.load());
    if (peaks == nullptr || peakFramesNeeded > most)
        return nullptr;

    if (peakFramesNeeded > peaks->getNumSamples())
    {
        const auto size = juce::jmin (most, juce::jmax (peakFramesNeeded, 2 * (juce::int64) peaks->getNumSamples()));
        auto bigger = std::make_unique<juce::AudioBuffer<float>> (peaks->getNumChannels(), (int) size);
        bigger->clear();
        for (int c = 0; c < peaks->getNumChannels(); ++c)
            bigger->copyFrom (c, 0, *peaks, c, 0, peaks->getNumSamples());

        const juce::ScopedLock sl (peaksLock);
        std::swap (peaks, bigger);
    }
    return peaks.get();
}

void AudioDataOverviewImage::endPeaksAt (juce::int64 frames)
{
    const auto peakFrames = PeakScanner::getNumPeakFrames (frames);
    const juce::ScopedLock sl (peaksLock);
    if (peaks != nullptr && peakFrames != peaks->getNumSamples())
        peaks->setSize (peaks->getNumChannels(), (int) peakFrames, true, true);
    totalFrames = frames;
}

void AudioDataOverviewImage::run()
{
    if (peaks == nullptr)
        return;

    const auto shouldStop = [this] { return threadShouldExit(); };

    if (fileReader == nullptr)
    {
        if (source != nullptr && part != nullptr)
            PeakScanner::scan (*source, (int) part->getLength(), *peaks, progress, shouldStop);
        return;
    }

    const PeakCacheFile cache (file);
    cache.removeLeftovers();
    juce::AudioBuffer<float> cached;
    const auto cachedFrames = cache.read (cached, peaks->getNumChannels(), fileReader->lengthInSamples);
    if (cachedFrames >= 0)
    {
        {
            auto fromCache = std::make_unique<juce::AudioBuffer<float>> (std::move (cached));
            const juce::ScopedLock sl (peaksLock);
            peaks = std::move (fromCache);
            totalFrames = cachedFrames;
        }
        progress.framesDone = cachedFrames;
        progress.columnsDone.store (peaks->getNumSamples(), std::memory_order_release);
        readFromCache = true;
        return;
    }

    const auto room = [this] (juce::int64 needed) { return peaksWithRoomFor (needed); };
    if (threadShouldExit() || ! PeakScanner::scan (*fileReader, room, progress, shouldStop))
        return;

    // The peaks and the cache cover what was really read, whatever the header claimed.
    endPeaksAt (progress.framesDone.load());

    if (! threadShouldExit())
        cache.write (*peaks, fileReader->sampleRate, progress.framesDone.load());
}

juce::int64 AudioDataOverviewImage::getTotalFrames() const
{
    return totalFrames.load();
}

bool AudioDataOverviewImage::isComplete() const
{
    const juce::ScopedLock sl (peaksLock);
    return peaks != nullptr && progress.columnsDone.load (std::memory_order_acquire) >= peaks->getNumSamples();
}

void AudioDataOverviewImage::paint (juce::Graphics& g, int x, int y, int width, int height, int channel,
                                    double startFraction, double endFraction)
{
    const juce::ScopedLock sl (peaksLock);
    paintPeaks (g, peaks.get(), source, getTotalFrames(), progress.framesDone.load (std::memory_order_acquire),
                progress.columnsDone.load (std::memory_order_acquire), x, y, width, height, channel, startFraction, endFraction);
}

void AudioDataOverviewImage::paintPeaks (juce::Graphics& g, const juce::AudioBuffer<float>* peaks,
                                         const juce::AudioBuffer<float>* samples, juce::int64 totalFrames,
                                         juce::int64 framesDone, juce::int64 columnsDone, int x, int y, int width,
                                         int height, int channel, double s, double e)
{
    if (peaks == nullptr)
    {
        g.drawFittedText ("no peak data", x, y, width, height, juce::Justification::centred, 3, 0.7f);
        return;
    }

    if (width <= 0 || height <= 0)
        return;

    const juce::AudioBuffer<float>* data = samples;
    auto total = totalFrames;
    auto n = (juce::int64) ((double) total * (e - s));
    auto spp = juce::jmax ((juce::int64) 1, n / width);

    // Coarse views and overviews without samples in memory draw from the peaks.
    const bool fromPeaks = spp > PeakScanner::framesPerBlock || samples == nullptr;
    if (fromPeaks)
    {
        data = peaks;
        total = peaks->getNumSamples();
        n = (juce::int64) ((e - s) * (double) total);

        // Peak frames come in min/max pairs: a step takes whole pairs, or a zoomed-in view
        // would draw only the minimum in one column and only the maximum in the next.
        n = juce::jmax ((juce::int64) 2, n);
        spp = juce::jmax ((juce::int64) 2, n / width);
        spp += spp & 1;
    }

    if (n >= 1 && channel >= 0 && channel < data->getNumChannels())
    {
        const auto steps = juce::jmax ((juce::int64) 1, n / spp);
        const auto pixelsPerStep = (float) width / (float) steps;
        auto position = (juce::int64) ((double) total * s);
        if (fromPeaks)
            position &= ~(juce::int64) 1;
        const auto end = position + n;
        auto xPosition = (float) x;
        float lo = 0.0f, hi = 0.0f;

        const auto toFraction = [] (float v) { return v < -1.0f ? 1.0f : (v > 1.0f ? 0.0f : (1.0f - v) * 0.5f); };

        while (position < end)
        {
            const auto count = juce::jmin (spp, end - position);

            // Peak frames at and past columnsDone are not filled yet: repeat the last values.
            // The values are read straight from the channel: the scanning thread may be writing
            // further on in the same buffer, and AudioBuffer's own findMinMax reads the flag that
            // every one of its writes sets.
            const bool filled = ! fromPeaks || position + count <= columnsDone;
            if (filled && position >= 0 && position + count <= data->getNumSamples())
            {
                const auto range = juce::FloatVectorOperations::findMinAndMax (data->getReadPointer (channel, (int) position), (int) count);
                lo = range.getStart();
                hi = range.getEnd();
            }

            const auto a = toFraction (hi);
            const auto b = toFraction (lo);

            for (int i = 0; (float) i < pixelsPerStep; ++i)
            {
                const auto column = juce::roundToInt (xPosition + (float) i);
                g.setColour (colourWhite);
                g.drawVerticalLine (column, juce::jmin (a, 0.5f) * (float) height + (float) y,
                                    juce::jmax (b, 0.5f) * (float) height + (float) y);
                g.setColour (colourDimWhite);
                g.drawVerticalLine (column, a * (float) height + (float) y, b * (float) height + (float) y);
            }

            xPosition += pixelsPerStep;
            position += count;
        }
    }

    if (totalFrames > framesDone)
    {
        g.setFont ((float) (height / 2));
        g.setColour (colourHighlight.withAlpha (0.5f));
        const auto percent = juce::roundToInt ((float) ((double) framesDone / (double) totalFrames * 100.0));
        g.drawFittedText (juce::String (percent) + "%", x, y, width, height, juce::Justification::centred, 1, 0.7f);
    }
}
} // namespace vesk
