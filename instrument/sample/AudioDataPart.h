#pragma once

#include "instrument/sample/FileIdentity.h"
#include "instrument/sample/PaddedSampleBuffer.h"
#include "instrument/timeline/Part.h"
#include "instrument/files/ResourceManager.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>

namespace vesk
{
class AudioDataOverviewImage;

// The shared object behind one audio file: its properties (channels, length, rate, bit depth),
// a random id, its waveform overview and, when some client wants them, its samples decoded into
// memory. It is a timeline part (markers snap to its zero crossings) and a shared resource.
class AudioDataPart : public Part,
                      public Resource,
                      public juce::Thread
{
public:
    // Reads nothing yet (see load); the manager enters the part into its active list once loaded.
    explicit AudioDataPart (const juce::File& path);
    ~AudioDataPart() override;

    // A reader on the file (see SampleFileReader), or null when the path is not a regular file
    // or no format reads it.
    static std::unique_ptr<juce::AudioFormatReader> openReader (const juce::File& file);

    // Reads the file's properties, decodes it into memory when an attached client wants
    // samples, and makes the overview.
    void startLoading();

    // Decodes the file into the published buffer in chunks of at most 512 frames.
    void run() override;

    // A new reader on the file, owned by the caller, or null.
    std::unique_ptr<juce::AudioFormatReader> createReader() const { return openReader (path); }

    double getSampleRate() const { return sampleRate; }
    int getNumChannels() const { return numChannels; }
    int getBitsPerSample() const { return bitsPerSample; }
    juce::Uuid getUid() const { return uid; }
    juce::File getPath() const { return path; }
    // The identity of the file as it was when the part read it (none before it was loaded, or
    // when nothing was there). A file changed on disk since has another.
    std::optional<FileIdentity> getFileIdentity() const { return identity; }
    AudioDataOverviewImage* getOverview() const { return overview.get(); }
    juce::AudioBuffer<float>* getBuffer() const { return buffer; }
    int getFramesLoaded() const { return framesLoaded.load(); }
    juce::CriticalSection& getLock() { return lock; }

    // The published buffer's frames, else the file's length.
    double getLength() const override;

    // The index nearest to position where every channel crosses zero, or -1 when there is
    // none or no samples are in memory.
    int findNearestCrossing (int position) const;
    double snap (double position) override;

    // Audio data stands in no arrangement of its own: it makes no item.
    std::unique_ptr<ArrangementItem> newArrangementItem() override;

    // Resource
    bool canBeKept() override { return true; }
    std::unique_ptr<juce::XmlElement> createXml() override;
    bool isKept() override { return kept; }
    void setKept (bool shouldBeKept) override;
    juce::String getName() const override { return path.getFullPathName(); }
    void load() override;
    void paint (juce::Graphics& g, juce::Rectangle<int> area) override;
    double getProgress() override { return progress.load(); }
    bool hasLoadFailed() override { return loadFailed.load(); }
    // The overview's scan is asked to stop, and closes the file as it ends.
    void releaseFiles() override;

private:
    bool clientsWantMemoryData() const;

    juce::CriticalSection lock;
    std::atomic<int> framesLoaded { 0 };
    std::atomic<double> progress { 0.0 };
    std::atomic<bool> loadFailed { false };
    int length = 0;
    int numChannels = 0;
    double sampleRate = 0.0;
    int bitsPerSample = 0;
    juce::Uuid uid;
    juce::File path;
    std::optional<FileIdentity> identity;
    std::unique_ptr<AudioDataOverviewImage> overview;
    std::unique_ptr<PaddedSampleBuffer> paddedBuffer;
    juce::AudioBuffer<float>* buffer = nullptr;
    bool kept = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (AudioDataPart)
    JUCE_DECLARE_NON_COPYABLE (AudioDataPart)
};

// Plays a part's samples in memory into the first two channels of blocks; further channels
// are cleared.
class AudioDataReader : public juce::PositionableAudioSource
{
public:
    // The part must have samples in memory.
    explicit AudioDataReader (AudioDataPart& part);

    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;
    void setNextReadPosition (juce::int64 newPosition) override { position = (int) newPosition; }
    juce::int64 getNextReadPosition() const override { return position; }
    juce::int64 getTotalLength() const override { return (juce::int64) part.getLength(); }
    bool isLooping() const override { return false; }
    // The decoded data is the whole source: it never loops, and has nothing to prepare or free
    // for playing, since it is read in place.
    void setLooping (bool) override {}
    void prepareToPlay (int, double) override {}
    void releaseResources() override {}

private:
    int position = 0;
    const float* left = nullptr;
    const float* right = nullptr;
    AudioDataPart& part;
};
} // namespace vesk
