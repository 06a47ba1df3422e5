#pragma once

#include <atomic>
#include <functional>
#include <optional>

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include "framework/objects/ClassMessageListener.h"
#include "framework/objects/XmlAble.h"
#include "frame/routing/DoublePair.h"
#include "instrument/sample/AudioPart.h"
#include "instrument/timeline/Loop.h"
#include "instrument/timeline/Marker.h"
#include "parameters/DeZipper.h"
#include "parameters/SimpleParameter.h"

namespace vesk
{
class VeskHistory;

// The instrument's sound engine. It keeps a short window of the sample in memory, centred on the
// start marker, and plays it at a read position that the caller moves (one controller message at
// a time). Position jumps are smoothed per output sample by eight one-pole stages in cascade, and
// the window is read with four-point cubic interpolation, so moving the position back and forth
// sounds like a record moved by hand.
//
// Threads: renderBlock and setPosition run on the audio thread. Everything that rebuilds the
// window (prepare, "time" changes, marker moves, new data) reads the file into a fresh buffer
// first and only swaps it in under the lock, so the audio thread never waits for file I/O.
class Scratcher : public ClassMessageListener,
                  public AudioDataClientListener,
                  public juce::ChangeListener,
                  public LoopListener,
                  public virtual XmlAble,
                  public ParamaterRecalculator
{
public:
    Scratcher();
    ~Scratcher() override;

    // A position of 0..1 of the window; a plain atomic store, safe on the audio thread.
    void setPosition (double normalised) noexcept;

    // Sizes the window for the rate and refills it from the current sample.
    void prepare (double sampleRate);

    // Refills the window around frame centre of data; null data does nothing.
    void loadWindow (AudioDataPart* data, int centre);

    // Writes count frames to first[start..] and second[start..].
    void renderBlock (int start, int count, float* first, float* second) noexcept;

    void recalculate (Parameter* changed) override;

    // The smoothing stages; every stage but the first moves the read position. At most
    // maxCascadeStages + 1 are kept.
    void setNumStages (int numStages);
    static constexpr int maxCascadeStages = 32;

    void handleClassMessage (ClassMessageBroadcaster* sender, int code) override;
    void loadFile (const juce::File& file) override;
    void audioDataChanged (AudioDataPart* data) override;
    void fileReceived (const juce::File&) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void loopRangeSelected (double, double) override {}
    void loopPositionSelected (double position) override;

    juce::String getClassTag() const override { return "scratcher"; }
    void restoreMembers (juce::XmlElement* own, int mode, VeskHistory* history) override;
    void saveMembers (juce::XmlElement* own, int mode) override;

    // What the editor shows and edits.
    SimpleParameter& getTime() noexcept { return time; }
    Marker& getStartMarker() noexcept { return startMarker; }
    Loop& getLoop() noexcept { return loop; }
    AudioPart& getPart() noexcept { return part; }

    double getSpeed() const;
    double getWindowLength() const;
    double getTargetPosition() const noexcept { return targetPosition.load (std::memory_order_relaxed); }

    // A copy of the window as it is now (for tests and views).
    juce::AudioBuffer<float> copyWindow() const;

    // Left unset in this product: marker edits are then not recorded.
    void setHistory (VeskHistory* newHistory) { history = newHistory; }

    // Called on the message thread after an edit no history records: the person moved the start
    // marker (a drag ended, or a double-click) while the engine has no history, or the sample was
    // replaced by the file a search found for it. The owner can then say the state changed.
    std::function<void()> onUnrecordedEdit;

private:
    // The window twice: as the file's channels (what copyWindow gives), and as stereo frames of
    // doubles, the first channel in the first lane (a one-channel window in both), which the
    // renderer reads a whole frame at a time.
    struct Window
    {
        Window() = default;
        explicit Window (juce::AudioBuffer<float>&& samples);

        juce::AudioBuffer<float> channels { 1, 0 };
        std::vector<DoublePair> frames;
    };

    // What a window is read from: the sample's file, its length and its channels, copied while
    // the sample is held. A sample that has lost its last client is deleted on the message
    // thread, which the thread reading a window (a host's, in a prepare) may not be.
    struct SampleSource
    {
        juce::File file;
        double length = 0.0;
        int numChannels = 0;
        double sampleRate = 0.0;
    };
    static SampleSource sourceOf (const AudioDataPart& data);

    // A new window of numChannels x trunc(windowLength) frames: zeros, the file's frames around
    // centre, faded in and out over a thousandth of the rate. sameFile is set false (and the
    // window left silent) when the file has another length, channel count or rate than the
    // sample: it is no longer the file the sample read.
    static Window readWindow (const SampleSource& sample, int centre, double windowLength, double sampleRate, bool& sameFile);
    // Puts a window read from the sample in place; answers false when the file was no longer the
    // one the sample read (the window is then silent).
    bool loadWindow (const SampleSource& sample, int centre);

    // The sample and the start marker's frame in it, read together; the window is read from
    // the file after, outside the lock.
    struct WindowSource
    {
        std::optional<SampleSource> sample;
        int centre = 0;
    };
    WindowSource windowSource();
    // Reads the window for the start marker from the sample as its file is now; answers false
    // when there is no sample.
    bool refillWindow();

    SimpleParameter time { "time", 0.01, 1.0, 0.14 };
    Marker startMarker;
    Marker lastStartMarker;
    Loop loop;
    AudioPart part { true };

    juce::CriticalSection lock;
    double speed = 0.9966;
    std::atomic<double> targetPosition { 1.0e-6 };
    double sampleRate = 0.0;
    std::atomic<double> windowLength { 0.0 };
    juce::OwnedArray<DeZipper> stages;
    Window window;
    VeskHistory* history = nullptr;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Scratcher)
    JUCE_DECLARE_NON_COPYABLE (Scratcher)
};
} // namespace vesk
