#pragma once

#include "framework/objects/ClassMessageBroadcaster.h"
#include "framework/objects/DetachableWorker.h"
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
//
// The scan owns all it reads and fills (the file's reader, the peaks, its progress), so that an
// overview replaced or destroyed never waits for a read from a file that has stopped answering
// (a share gone quiet): it waits a moment, then lets the scan's thread go, to end on its own once
// the read returns.
class AudioDataOverviewImage : public juce::ChangeBroadcaster,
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

    // Asks the scan to stop without waiting for it; it closes the file as it ends (as it does
    // whenever it ends).
    void askToStop();

    // Whether the scan's thread is at work (reading the cache, scanning, writing the cache).
    bool isScanning() const;
    // Waits at most timeoutMs (-1: for as long as it takes) for the scan's thread to end; true
    // once it has.
    bool waitForScan (int timeoutMs) const;

    juce::String getName() const override { return "Overview Image"; }

    AudioDataPart* getPart() const;
    // The peak buffer; while a scan runs it may be replaced by a larger one, so read it once
    // the overview is complete (paint itself may be called at any time).
    const juce::AudioBuffer<float>* getPeaks() const;
    juce::int64 getFramesDone() const;
    juce::int64 getColumnsDone() const;
    const juce::File& getCacheFile() const { return cacheFile; }
    // Whether the peaks came from the cache file rather than from a scan.
    bool wasReadFromCache() const;

    // The audio frames the overview covers: what the file claims until a scan has found where
    // its data really ends.
    juce::int64 getTotalFrames() const;

private:
    struct Scan;

    // Asks the scan to stop and lets its thread go if it has not ended within a moment (a scan
    // of samples in memory, which reads no file and stops within a block, is waited for).
    void stopScanning();

    juce::WeakReference<AudioDataPart> part;
    // What the scan under way (or the last one) works on; its thread holds it too.
    std::shared_ptr<Scan> scan;
    DetachableWorker worker { "loverviewimage" };
    const juce::AudioBuffer<float>* source = nullptr;
    juce::File file;
    juce::File cacheFile;

    JUCE_DECLARE_WEAK_REFERENCEABLE (AudioDataOverviewImage)
    JUCE_DECLARE_NON_COPYABLE (AudioDataOverviewImage)
};
} // namespace vesk
