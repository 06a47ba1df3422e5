#include "instrument/engine/Scratcher.h"

#include "framework/objects/VeskHistory.h"
#include "framework/objects/XmlNumbers.h"
#include "instrument/sample/AudioDataPart.h"
#include "instrument/timeline/CopyableObject.h"

namespace vesk
{
namespace
{
constexpr int defaultNumStages = 9;
constexpr double positionOffset = 1.0e-6;

// Four-point cubic (Catmull-Rom) between y1 and y2 at fraction t, on one value or on both lanes
// of a stereo frame.
template <typename Value>
inline Value cubic (Value y0, Value y1, Value y2, Value y3, double t) noexcept
{
    const Value c = (y2 - y0) * 0.5;
    const Value v = y1 - y2;
    const Value w = c + v;
    const Value a = (y3 - y1) * 0.5 + (v + w);
    const Value b = w + a;
    return ((a * t - b) * t + c) * t + y1;
}

// Advances the smoothing cascade (states side by side, the stage fed by the target first) by
// one step per sample and writes each sample's read position. Without stages the position is
// the target itself.
inline void runCascade (double* cascade, int numCascade, double* positions, int size,
                        double target, double keep, double follow) noexcept
{
    for (int j = 0; j < size; ++j)
    {
        double x = target;
        for (int k = 0; k < numCascade; ++k)
        {
            cascade[k] = cascade[k] * keep + x * follow;
            x = cascade[k];
        }
        positions[j] = x;
    }
}

void advanceCascade (double* cascade, int numCascade, double* positions, int size,
                     double target, double keep, double follow) noexcept
{
    constexpr int usual = defaultNumStages - 1;
    if (numCascade != usual)
    {
        runCascade (cascade, numCascade, positions, size, target, keep, follow);
        return;
    }

    // With the usual count known when compiling, the states stay in registers for the run.
    double states[usual];
    std::copy (cascade, cascade + usual, states);
    runCascade (states, usual, positions, size, target, keep, follow);
    std::copy (states, states + usual, cascade);
}
} // namespace

Scratcher::Scratcher() : XmlAble ("scratcher")
{
    time.setRecalculator (this);

    loop.addLoopListener (this);
    loop.addMarker (&startMarker);
    startMarker.setVisible (true);
    startMarker.addChangeListener (this);
    startMarker.addClassMessageListener (this);
    lastStartMarker.copyFrom (startMarker);

    part.addListener (this);

    stages.ensureStorageAllocated (maxCascadeStages + 1);
    setNumStages (defaultNumStages);
}

Scratcher::~Scratcher()
{
    startMarker.removeChangeListener (this);
    startMarker.removeClassMessageListener (this);
    masterReference.clear();
}

void Scratcher::setPosition (double normalised) noexcept
{
    targetPosition.store (normalised * windowLength.load (std::memory_order_relaxed) + positionOffset,
                          std::memory_order_relaxed);
}

void Scratcher::prepare (double newSampleRate)
{
    double length;
    {
        const juce::ScopedLock sl (lock);
        sampleRate = newSampleRate;
        windowLength = time.getValue() * newSampleRate;
        length = windowLength;
    }

    // The sample is met as a marker move meets it: a file changed on disk since it was read is
    // read anew before a window is read from it.
    if (refillWindow())
        return;

    // Without data the window is silent: a fresh cleared buffer of the new length.
    juce::AudioBuffer<float> silentChannels (2, juce::jmax (0, (int) length));
    silentChannels.clear();
    Window silent (std::move (silentChannels));
    const juce::ScopedLock sl (lock);
    if (windowLength == length)
        std::swap (window, silent);
}

void Scratcher::loadWindow (AudioDataPart* data, int centre)
{
    if (data != nullptr)
        loadWindow (sourceOf (*data), centre);
}

Scratcher::SampleSource Scratcher::sourceOf (const AudioDataPart& data)
{
    return { data.getPath(), data.getLength(), data.getNumChannels(), data.getSampleRate() };
}

bool Scratcher::loadWindow (const SampleSource& sample, int centre)
{
    double length, rate;
    {
        const juce::ScopedLock sl (lock);
        length = windowLength;
        rate = sampleRate;
    }

    bool sameFile = true;
    auto fresh = readWindow (sample, centre, length, rate, sameFile);

    const juce::ScopedLock sl (lock);
    // A prepare that changed the length meanwhile brings its own window.
    if (windowLength == length)
        std::swap (window, fresh);
    return sameFile;
}

Scratcher::Window::Window (juce::AudioBuffer<float>&& samples)
    : channels (std::move (samples)), frames ((size_t) channels.getNumSamples())
{
    const float* first = channels.getReadPointer (0);
    const float* second = channels.getReadPointer (channels.getNumChannels() > 1 ? 1 : 0);
    for (size_t i = 0; i < frames.size(); ++i)
        frames[i] = DoublePair (first[i], second[i]);
}

Scratcher::Window Scratcher::readWindow (const SampleSource& sample, int centre, double length, double rate, bool& sameFile)
{
    sameFile = true;
    const int frames = juce::jmax (0, (int) length);
    const int channels = juce::jlimit (1, 2, sample.numChannels);
    juce::AudioBuffer<float> fresh (channels, frames);
    fresh.clear();
    if (frames == 0)
        return Window (std::move (fresh));

    const int half = (int) (length * 0.5);
    const int dest = juce::jmax (half - centre, 0);
    const int src = juce::jmax (centre - half, 0);
    const int count = (int) juce::jmin (length - dest, sample.length - src);

    if (count > 0)
    {
        if (auto reader = AudioDataPart::openReader (sample.file))
        {
            // The file opened may be another than the sample read (saved over since): its frames
            // would be placed by the sample's length and channels, so nothing is read from it.
            const auto fileLength = juce::jlimit ((juce::int64) 0, (juce::int64) std::numeric_limits<int>::max(), reader->lengthInSamples);
            sameFile = (double) fileLength == sample.length && (int) reader->numChannels == sample.numChannels
                    && reader->sampleRate == sample.sampleRate;
            if (sameFile)
                reader->read (&fresh, dest, juce::jmin (count, frames - dest), src, true, channels > 1);
        }
    }

    const int fade = juce::jmin ((int) rate / 1000, frames);
    if (fade > 0)
    {
        for (int ch = channels; --ch >= 0;)
        {
            fresh.applyGainRamp (ch, 0, fade, 0.0f, 1.0f);
            fresh.applyGainRamp (ch, frames - fade, fade, 1.0f, 0.0f);
        }
    }
    return Window (std::move (fresh));
}

void Scratcher::renderBlock (int start, int count, float* first, float* second) noexcept
{
    if (count <= 0)
        return;

    const juce::ScopedLock sl (lock);

    const int length = (int) window.frames.size();
    if (length < 1)
    {
        juce::FloatVectorOperations::clear (first + start, count);
        juce::FloatVectorOperations::clear (second + start, count);
        return;
    }

    const DoublePair* frames = window.frames.data();
    const double target = targetPosition.load (std::memory_order_relaxed);

    // The smoothing cascade runs from the last stage down to the second (the first takes no
    // part). Its states are copied side by side for the block and written back after it.
    double cascade[maxCascadeStages];
    const int numCascade = juce::jlimit (0, maxCascadeStages, stages.size() - 1);
    for (int k = 0; k < numCascade; ++k)
        cascade[k] = stages.getUnchecked (stages.size() - 1 - k)->state;
    // The cascade steps with the scratcher's own speed; the coefficients each stage computed for
    // itself stay with each stage and are not used here.
    const double keep = speed, follow = 1.0 - speed;

    // The three neighbours of a sample wrap one step at a time.
    const auto next = [length] (int k) noexcept { return k + 1 == length ? 0 : k + 1; };

    // A chunk's read positions first, then its samples: the smoothing is one long chain of
    // dependent steps and the reading is not, so apart the processor overlaps them better.
    constexpr int chunk = 64;
    double positions[chunk];
    for (int offset = start; offset < start + count; offset += chunk)
    {
        const int size = juce::jmin (chunk, start + count - offset);
        advanceCascade (cascade, numCascade, positions, size, target, keep, follow);

        for (int j = 0; j < size; ++j)
        {
            const double q = positions[j] + 1.0;
            const int n = (int) q;
            const double t = q - n;
            // Within the window one subtraction finds the first point; further out, a division.
            int i0 = n - 1;
            if (i0 < 0 || i0 >= length)
            {
                i0 = (n + length - 1) % length;
                if (i0 < 0)
                    i0 += length;
            }
            const int i1 = next (i0), i2 = next (i1), i3 = next (i2);

            // Both channels at once; the window's first channel feeds the first output.
            const DoublePair y = cubic (frames[i0], frames[i1], frames[i2], frames[i3], t);
            first[offset + j] = (float) y.first();
            second[offset + j] = (float) y.second();
        }
    }

    for (int k = 0; k < numCascade; ++k)
        stages.getUnchecked (stages.size() - 1 - k)->state = cascade[k];
}

void Scratcher::recalculate (Parameter*)
{
    double rate;
    {
        const juce::ScopedLock sl (lock);
        rate = sampleRate;
    }
    prepare (rate);
}

void Scratcher::setNumStages (int numStages)
{
    numStages = juce::jlimit (0, maxCascadeStages + 1, numStages);

    // Stages are made before and deleted after taking the lock the audio thread renders under;
    // the list's storage is reserved in the constructor, so changing it allocates nothing.
    // Only this thread changes the list, so its size may be read without the lock.
    const double currentSpeed = getSpeed();
    juce::OwnedArray<DeZipper> added, removed;
    for (int i = stages.size(); i < numStages; ++i)
        added.add (new DeZipper())->computeCoefficients (currentSpeed);

    const juce::ScopedLock sl (lock);
    while (stages.size() > numStages)
        removed.add (stages.removeAndReturn (stages.size() - 1));
    for (int i = 0; i < added.size(); ++i)
        stages.add (added.getUnchecked (i));
    added.clear (false);
}

Scratcher::WindowSource Scratcher::windowSource()
{
    // A restore on the host's thread replaces the sample, and the marker's part with it, under
    // the client's lock.
    const juce::ScopedLock sl (part.getLock());
    WindowSource source;
    if (auto* data = part.getPart())
        source.sample = sourceOf (*data);
    source.centre = (int) startMarker.getPositionInPart();
    return source;
}

bool Scratcher::refillWindow()
{
    // A sample changed on disk since it was read is read anew first; its new part brings a
    // window of its own (audioDataChanged). A file that changes again between that look and the
    // window's read is looked at again, a few times at most.
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        if (part.refreshIfChanged (true))
            return true;

        const auto source = windowSource();
        if (! source.sample.has_value())
            return false;

        if (loadWindow (*source.sample, source.centre))
            return true;
    }
    return true;
}

void Scratcher::handleClassMessage (ClassMessageBroadcaster* sender, int code)
{
    if (sender != &startMarker || code != classMessage::gestureEnded)
        return;

    if (history != nullptr)
    {
        history->beginNewTransaction ("change region");
        history->perform (new CopyableUndoableAction<Marker> (&startMarker, lastStartMarker, startMarker));
    }
    else if (startMarker.getPosition() != lastStartMarker.getPosition() && onUnrecordedEdit)
    {
        onUnrecordedEdit();
    }
    lastStartMarker.copyFrom (startMarker);
}

void Scratcher::loadFile (const juce::File& file)
{
    JUCE_ASSERT_MESSAGE_THREAD
    part.setFile (file, true, true);
}

void Scratcher::audioDataChanged (AudioDataPart* data)
{
    startMarker.setPart (data);

    if (data != nullptr)
    {
        loadWindow (data, (int) startMarker.getPositionInPart());
    }
    else
    {
        // Without a sample the instrument is silent, rather than playing the last window.
        const juce::ScopedLock sl (lock);
        window.channels.clear();
        std::fill (window.frames.begin(), window.frames.end(), DoublePair::zero());
    }

    part.sendChangeMessage();
    sendChangeMessage();
}

void Scratcher::fileReceived (const juce::File&)
{
    if (onUnrecordedEdit)
        onUnrecordedEdit();
}

void Scratcher::changeListenerCallback (juce::ChangeBroadcaster*)
{
    refillWindow();
}

void Scratcher::loopPositionSelected (double position)
{
    if (history == nullptr)
    {
        startMarker.setPosition (true, position);
        if (startMarker.getPosition() != lastStartMarker.getPosition() && onUnrecordedEdit)
            onUnrecordedEdit();
        lastStartMarker.copyFrom (startMarker);
        return;
    }

    Marker moved (startMarker.getName());
    moved.setPosition (true, position);
    history->beginNewTransaction ("change marker");
    history->perform (new CopyableUndoableAction<Marker> (&startMarker, startMarker, moved));
}

void Scratcher::saveMembers (juce::XmlElement* own, int mode)
{
    time.addToXml (own, mode);
    setXmlNumber (*own, "startpos", startMarker.getPosition());
    setXmlNumber (*own, "speed", getSpeed());
    own->addChildElement (part.createXml().release());
}

void Scratcher::restoreMembers (juce::XmlElement* own, int mode, VeskHistory* h)
{
    time.restoreFromParent (own, mode, h);

    // A restored position is where the next move of the marker starts from.
    const double start = own->getDoubleAttribute ("startpos", 0.0);
    if (std::isfinite (start))
    {
        startMarker.setPosition (true, start);
        lastStartMarker.copyFrom (startMarker);
    }

    // Speed 1 would freeze every stage; a speed outside [0, 1) is kept just below the limits.
    double newSpeed = own->getDoubleAttribute ("speed", 0.0);
    if (std::isfinite (newSpeed))
    {
        newSpeed = juce::jlimit (0.0, std::nextafter (1.0, 0.0), newSpeed);
        const juce::ScopedLock sl (lock);
        for (auto* stage : stages)
            stage->computeCoefficients (newSpeed);
        speed = newSpeed;
    }

    if (auto* loopElement = own->getChildByName (part.getTagName()))
    {
        part.readXml (*loopElement);
        part.request (true);
    }
}

double Scratcher::getSpeed() const
{
    const juce::ScopedLock sl (lock);
    return speed;
}

double Scratcher::getWindowLength() const
{
    return windowLength.load (std::memory_order_relaxed);
}

juce::AudioBuffer<float> Scratcher::copyWindow() const
{
    const juce::ScopedLock sl (lock);
    return window.channels;
}
} // namespace vesk
