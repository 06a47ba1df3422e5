// The instrument's own processing: the Scratcher module's block with a sample loaded and
// controller 1 moving every 64 frames, timed per stereo frame ("time_per_frame"); and the same
// block beside a plain frame-by-frame loop of the same sound path (the hosting tests' reference
// model), timed in turns within one run, with the ratio of the two.
#include "bench/TimePerItem.h"
#include "framework/gui/AudioFormatManagerEx.h"
#include "instrument/engine/ScratcherModule.h"
#include "tests/host/ReferenceScratcher.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{
constexpr int blockFrames = 512;
constexpr int framesPerController = 64;

// Three seconds of stereo tones and noise as a 16-bit WAV in a temporary folder of its own.
struct TemporarySample
{
    TemporarySample()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile ("quelix-bench-" + juce::Uuid().toString())),
          file (folder.getChildFile ("scratch.wav"))
    {
        folder.createDirectory();
        constexpr int rate = 44100, frames = 3 * rate;
        juce::AudioBuffer<float> audio (2, frames);
        juce::Random random (3);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < frames; ++i)
                audio.setSample (c, i, 0.5f * std::sin ((float) (i * (c + 1)) * 0.03f) + 0.2f * (random.nextFloat() - 0.5f));

        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (new juce::FileOutputStream (file), rate, 2, 16, {}, 0));
        writer->writeFromAudioSampleBuffer (audio, 0, frames);
    }

    ~TemporarySample() { folder.deleteRecursively(); }

    juce::File folder, file;
};

// Controller 1's value at frame i of a block: a sweep across the window, one event every 64 frames.
int controllerValueAt (int frame) { return (frame * 13 / framesPerController) % 128; }

// The module prepared at a rate, with the sample loaded around its middle and a block's
// controller events waiting at its MIDI input.
struct PlayingModule
{
    explicit PlayingModule (double sampleRate)
    {
        auto* formats = vesk::AudioFormatManagerEx::getInstance();
        if (formats->getNumKnownFormats() == 0)
            formats->registerBasicFormats();

        module.prepare (blockFrames, sampleRate);
        auto& scratcher = module.getScratcher();
        scratcher.loadFile (sample.file);
        scratcher.getStartMarker().setPosition (true, 0.5);
        scratcher.getStartMarker().dispatchPendingMessages();
        const auto window = scratcher.copyWindow();
        loaded = window.getMagnitude (0, 0, window.getNumSamples()) >= 0.1f;

        for (int i = 0; i < blockFrames; i += framesPerController)
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, controllerValueAt (i)), i);
        module.getAudioOutput().getBuffer().setSize (2, blockFrames);
    }

    void processBlock()
    {
        auto& out = module.getAudioOutput().getBuffer();
        for (int ch = 0; ch < 2; ++ch)
            out.getRecord (ch)->clearCounters();
        module.getMidiInput().getBuffer() = midi;
        module.processBlock();
    }

    const float* output (int channel) { return module.getAudioOutput().getBuffer().getRecord (channel)->data; }

    TemporarySample sample;
    vesk::ScratcherModule module;
    juce::MidiBuffer midi;
    bool loaded = false;
};

void ScratcherModuleProcessBlock (benchmark::State& state)
{
    PlayingModule playing (static_cast<double> (state.range (0)));
    if (! playing.loaded)
    {
        state.SkipWithError ("the sample did not load");
        return;
    }

    for (auto _ : state)
    {
        playing.processBlock();
        benchmark::DoNotOptimize (playing.output (0));
        benchmark::ClobberMemory();
    }
    reportTimePerItem (state, "time_per_frame", blockFrames);
}
BENCHMARK (ScratcherModuleProcessBlock)->ArgName ("rate")->Arg (44100)->Arg (48000);

// The module's block and the plain loop in turns, block by block, on the same sample, rate and
// controller events, so both see the same machine load. Reports each one's time per frame, their
// ratio (module / plain) and the largest difference between their outputs.
void ScratcherModuleAgainstPlainLoop (benchmark::State& state)
{
    const double sampleRate = static_cast<double> (state.range (0));
    PlayingModule playing (sampleRate);
    if (! playing.loaded)
    {
        state.SkipWithError ("the sample did not load");
        return;
    }

    std::vector<std::vector<float>> channels (2);
    {
        std::unique_ptr<juce::AudioFormatReader> reader (
            vesk::AudioFormatManagerEx::getInstance()->createReaderFor (playing.sample.file));
        juce::AudioBuffer<float> audio (2, (int) reader->lengthInSamples);
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
        for (int ch = 0; ch < 2; ++ch)
            channels[(size_t) ch].assign (audio.getReadPointer (ch), audio.getReadPointer (ch) + audio.getNumSamples());
    }
    auto& scratcher = playing.module.getScratcher();
    ReferenceScratcher plain (channels, { 0.5, scratcher.getTime().getValue(), scratcher.getSpeed(), sampleRate });
    std::vector<float> plainFirst (blockFrames), plainSecond (blockFrames);

    using Clock = std::chrono::steady_clock;
    Clock::duration moduleTime {}, plainTime {};
    float largestDifference = 0.0f;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        playing.processBlock();
        const auto middle = Clock::now();
        for (int i = 0; i < blockFrames; i += framesPerController)
        {
            plain.setController (controllerValueAt (i));
            plain.render (framesPerController, plainFirst.data() + i, plainSecond.data() + i);
        }
        const auto end = Clock::now();
        benchmark::DoNotOptimize (plainFirst.data());
        benchmark::DoNotOptimize (playing.output (0));
        benchmark::ClobberMemory();
        moduleTime += middle - start;
        plainTime += end - middle;

        for (int i = 0; i < blockFrames; ++i)
            largestDifference = std::max ({ largestDifference, std::abs (playing.output (0)[i] - plainFirst[(size_t) i]),
                                            std::abs (playing.output (1)[i] - plainSecond[(size_t) i]) });
    }

    const double frames = static_cast<double> (state.iterations()) * blockFrames;
    const double moduleNs = std::chrono::duration<double, std::nano> (moduleTime).count() / frames;
    const double plainNs = std::chrono::duration<double, std::nano> (plainTime).count() / frames;
    state.counters["module_ns_per_frame"] = moduleNs;
    state.counters["plain_ns_per_frame"] = plainNs;
    state.counters["ratio"] = moduleNs / plainNs;
    state.counters["largest_difference"] = largestDifference;
}
BENCHMARK (ScratcherModuleAgainstPlainLoop)->ArgName ("rate")->Arg (44100)->Arg (48000);
} // namespace
