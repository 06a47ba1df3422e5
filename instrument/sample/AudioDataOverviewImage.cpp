#include "instrument/sample/AudioDataOverviewImage.h"

#include "framework/gui/FrubelLook.h"
#include "instrument/sample/AudioDataPart.h"
#include "instrument/sample/FileIdentity.h"
#include "instrument/sample/PeakCacheFile.h"
#include "instrument/files/RegularFile.h"

namespace vesk
{
namespace
{
// Peaks for a file start with room for this many peak frames (about three minutes at 44.1 kHz)
// and grow as the scan needs.
constexpr int initialPeakFrames = 1 << 16;
} // namespace

// What one scan works on and fills. The scan's thread holds it (and the overview, while the scan
// is its own), so that a thread let go inside a read of the file touches nothing else.
struct AudioDataOverviewImage::Scan
{
    // Held by painting, and by the scan's thread while it replaces the peak buffer.
    juce::CriticalSection peaksLock;
    std::unique_ptr<juce::AudioBuffer<float>> peaks;
    std::atomic<juce::int64> totalFrames { 0 };
    std::unique_ptr<juce::AudioFormatReader> fileReader;
    juce::File file;
    // The file's identity when the reader was opened.
    std::optional<FileIdentity> fileIdentity;
    // Samples in memory (the part's, not owned) and how many frames of them to scan, when there
    // is no file.
    const juce::AudioBuffer<float>* samples = nullptr;
    int sampleFrames = 0;
    PeakScanner::Progress progress;
    std::atomic<bool> readFromCache { false };
    std::atomic<bool> stop { false };

    void run();
    void scanFile();

    // The buffer with room for the given peak frames, grown when needed; null when that is more
    // than the file claims.
    juce::AudioBuffer<float>* peaksWithRoomFor (juce::int64 peakFramesNeeded);
    // Cuts the peaks to those of the frames really read.
    void endPeaksAt (juce::int64 frames);
};

void AudioDataOverviewImage::Scan::run()
{
    if (peaks == nullptr)
        return;

    const auto shouldStop = [this] { return stop.load(); };

    if (fileReader == nullptr)
    {
        if (samples != nullptr)
            PeakScanner::scan (*samples, sampleFrames, *peaks, progress, shouldStop);
        return;
    }

    // However the scan ends, the file is not held open after it: a sample may stay in use for
    // hours, and a process may open only so many files.
    scanFile();
    fileReader.reset();
}

void AudioDataOverviewImage::Scan::scanFile()
{
    const auto shouldStop = [this] { return stop.load(); };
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
    if (stop || ! PeakScanner::scan (*fileReader, room, progress, shouldStop))
        return;

    // The peaks and the cache cover what was really read, whatever the header claimed.
    endPeaksAt (progress.framesDone.load());

    // The cache names the file as it is when it is written: peaks of a file that changed since
    // it was opened (saved over by an editor) must not be written as the new file's.
    if (! stop && fileIdentity.has_value() && FileIdentity::of (file) == fileIdentity)
        cache.write (*peaks, fileReader->sampleRate, progress.framesDone.load());
}

juce::AudioBuffer<float>* AudioDataOverviewImage::Scan::peaksWithRoomFor (juce::int64 peakFramesNeeded)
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

void AudioDataOverviewImage::Scan::endPeaksAt (juce::int64 frames)
{
    const auto peakFrames = PeakScanner::getNumPeakFrames (frames);
    const juce::ScopedLock sl (peaksLock);
    if (peaks != nullptr && peakFrames != peaks->getNumSamples())
        peaks->setSize (peaks->getNumChannels(), (int) peakFrames, true, true);
    totalFrames = frames;
}

AudioDataOverviewImage::AudioDataOverviewImage (AudioDataPart* owner, const juce::AudioBuffer<float>* buffer)
    : part (owner),
      scan (std::make_shared<Scan>())
{
    setSource (owner != nullptr ? owner->getPath() : juce::File(), buffer);
}

AudioDataOverviewImage::~AudioDataOverviewImage()
{
    stopScanning();
    sendClassMessage (classMessage::moved);
    masterReference.clear();
}

AudioDataPart* AudioDataOverviewImage::getPart() const
{
    return part.get();
}

void AudioDataOverviewImage::stopScanning()
{
    // The scan asks its flag between every block and every file step, so it ends promptly unless
    // a read of the file does not return; it is never killed, which could leave a half-written
    // file or a held lock, and it owns all it reads of a file. Samples in memory are the part's:
    // that scan is waited for, and it reads no file.
    scan->stop = true;
    worker.finish (scan->samples != nullptr ? -1 : DetachableWorker::letGoAfterMs);
}

void AudioDataOverviewImage::askToStop()
{
    scan->stop = true;
}

bool AudioDataOverviewImage::isScanning() const
{
    return worker.isBusy();
}

bool AudioDataOverviewImage::waitForScan (int timeoutMs) const
{
    return worker.waitUntilIdle (timeoutMs);
}

void AudioDataOverviewImage::setSource (const juce::File& newFile, const juce::AudioBuffer<float>* buffer)
{
    if (newFile == file && buffer == source && (scan->peaks != nullptr || isScanning()))
        return;

    stopScanning();
    source = buffer;
    file = juce::File();
    auto fresh = std::make_shared<Scan>();
    scan = fresh;

    juce::int64 length = 0;
    int channels = 0;

    if (isRegularFile (newFile))
    {
        cacheFile = newFile.withFileExtension ("wpk");
        fresh->fileIdentity = FileIdentity::of (newFile);
        fresh->fileReader = AudioDataPart::openReader (newFile);
        if (fresh->fileReader == nullptr)
            return;

        file = newFile;
        fresh->file = newFile;
        length = fresh->fileReader->lengthInSamples;
        channels = (int) fresh->fileReader->numChannels;
    }
    else
    {
        if (buffer == nullptr)
            return;

        length = buffer->getNumSamples();
        channels = buffer->getNumChannels();
        if (auto* p = part.get())
        {
            fresh->samples = buffer;
            fresh->sampleFrames = (int) p->getLength();
        }
    }

    const auto peakFrames = PeakScanner::getNumPeakFrames (length);
    if (channels <= 0 || peakFrames <= 0 || peakFrames > std::numeric_limits<int>::max())
    {
        fresh->fileReader.reset(); // nothing to scan: the file is not held open
        return;
    }

    // A file's header may claim more than it holds: the peaks start small and grow with what
    // is really read.
    const auto capacity = fresh->fileReader != nullptr ? juce::jmin (peakFrames, (juce::int64) initialPeakFrames) : peakFrames;
    fresh->totalFrames = length;
    {
        auto peaks = std::make_unique<juce::AudioBuffer<float>> (channels, (int) capacity);
        peaks->clear();
        const juce::ScopedLock sl (fresh->peaksLock);
        fresh->peaks = std::move (peaks);
    }
    worker.add ([fresh] (const DetachableWorker::Owner&) { fresh->run(); });
}

const juce::AudioBuffer<float>* AudioDataOverviewImage::getPeaks() const
{
    return scan->peaks.get();
}

juce::int64 AudioDataOverviewImage::getFramesDone() const
{
    return scan->progress.framesDone.load();
}

juce::int64 AudioDataOverviewImage::getColumnsDone() const
{
    return scan->progress.columnsDone.load();
}

bool AudioDataOverviewImage::wasReadFromCache() const
{
    return scan->readFromCache.load();
}

juce::int64 AudioDataOverviewImage::getTotalFrames() const
{
    return scan->totalFrames.load();
}

bool AudioDataOverviewImage::isComplete() const
{
    const juce::ScopedLock sl (scan->peaksLock);
    return scan->peaks != nullptr && scan->progress.columnsDone.load (std::memory_order_acquire) >= scan->peaks->getNumSamples();
}

void AudioDataOverviewImage::paint (juce::Graphics& g, int x, int y, int width, int height, int channel,
                                    double startFraction, double endFraction)
{
    const juce::ScopedLock sl (scan->peaksLock);
    paintPeaks (g, scan->peaks.get(), source, scan->totalFrames.load(), scan->progress.framesDone.load (std::memory_order_acquire),
                scan->progress.columnsDone.load (std::memory_order_acquire), x, y, width, height, channel, startFraction, endFraction);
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
