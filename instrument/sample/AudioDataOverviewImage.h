#pragma once

#include "framework/objects/ClassMessageBroadcaster.h"
#include "instrument/sample/PeakScanner.h"
#include "instrument/files/ResourceManager.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace vesk
{
class AudioDataPart;

// The waveform overview of an audio file: the minimum and maximum of every 256-frame block of
// every channel, computed on a thread of its own ("loverviewimage") and cached beside the file
// as a ".wpk" peak file, which later loads read instead of scanning. Views draw it at any zoom
// with paint. Class message 0 tells views that the overview is going away.
class AudioDataOverviewImage : public juce::Thread,
                               public juce::ChangeBroadcaster,
                               public ClassMessageBroadcaster,
                               public Resource
{
public:
    // Starts on the part's file, or on source (the part's samples in memory) when the file
    // does not exist.
    AudioDataOverviewImage (AudioDataPart* part, const juce::AudioBuffer<float>* source);
    ~AudioDataOverviewImage() override;

    // Restarts the overview on another file or buffer.
    void setSource (const juce::File& file, const juce::AudioBuffer<float>* buffer);

    void run() override;

    // Draws one channel of the span between the two fractions of the audio's length into the
    // rectangle: one min..max line per pixel column, "no peak data" before there are peaks,
    // and the percentage while the scan runs.
    void paint (juce::Graphics& g, int x, int y, int width, int height, int channel,
                double startFraction, double endFraction);
    using Resource::paint;

    // The drawing itself, over peaks of which the first columnsDone frames are filled.
    // samples (may be null) are the audio in memory; totalFrames the audio's length.
    static void paintPeaks (juce::Graphics& g, const juce::AudioBuffer<float>* peaks, const juce::AudioBuffer<float>* samples,
                            juce::int64 totalFrames, juce::int64 framesDone, juce::int64 columnsDone,
                            int x, int y, int width, int height, int channel, double startFraction, double endFraction);

    // Peaks exist and all of them are filled.
    bool isComplete() const;

    juce::String getName() const override { return "Overview Image"; }

    AudioDataPart* getPart() const;
    // The peak buffer; while a scan runs it may be replaced by a larger one, so read it once
    // the overview is complete (paint itself may be called at any time).
    const juce::AudioBuffer<float>* getPeaks() const { return peaks.get(); }
    juce::int64 getFramesDone() const { return progress.framesDone.load(); }
    juce::int64 getColumnsDone() const { return progress.columnsDone.load(); }
    const juce::File& getCacheFile() const { return cacheFile; }
    // Whether the peaks came from the cache file rather than from a scan.
    bool wasReadFromCache() const { return readFromCache.load(); }

    // The audio frames the overview covers: what the file claims until a scan has found where
    // its data really ends.
    juce::int64 getTotalFrames() const;

private:
    // Peaks for a file start with room for this many peak frames (about three minutes at
    // 44.1 kHz) and grow as the scan needs.
    static constexpr int initialPeakFrames = 1 << 16;

    void stopScanning();
    // The scan thread's buffer with room for the given peak frames, grown when needed; null
    // when that is more than the file claims.
    juce::AudioBuffer<float>* peaksWithRoomFor (juce::int64 peakFramesNeeded);
    // Cuts the peaks to those of the frames really read.
    void endPeaksAt (juce::int64 frames);

    juce::WeakReference<AudioDataPart> part;
    // Held by painting and by the scan thread while it replaces the peak buffer.
    juce::CriticalSection peaksLock;
    std::unique_ptr<juce::AudioBuffer<float>> peaks;
    std::atomic<juce::int64> totalFrames { 0 };
    std::unique_ptr<juce::AudioFormatReader> fileReader;
    const juce::AudioBuffer<float>* source = nullptr;
    PeakScanner::Progress progress;
    std::atomic<bool> readFromCache { false };
    juce::File file;
    juce::File cacheFile;

    JUCE_DECLARE_WEAK_REFERENCEABLE (AudioDataOverviewImage)
    JUCE_DECLARE_NON_COPYABLE (AudioDataOverviewImage)
};
} // namespace vesk
