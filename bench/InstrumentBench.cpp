// The instrument's own processing: the Scratcher module's block with a sample loaded and
// controller 1 moving every 64 frames, timed per stereo frame ("time_per_frame").
#include "bench/TimePerItem.h"
#include "framework/gui/AudioFormatManagerEx.h"
#include "instrument/engine/ScratcherModule.h"

#include <benchmark/benchmark.h>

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

void ScratcherModuleProcessBlock (benchmark::State& state)
{
    const double sampleRate = static_cast<double> (state.range (0));
    auto* formats = vesk::AudioFormatManagerEx::getInstance();
    if (formats->getNumKnownFormats() == 0)
        formats->registerBasicFormats();

    TemporarySample sample;
    vesk::ScratcherModule module;
    module.prepare (blockFrames, sampleRate);
    auto& scratcher = module.getScratcher();
    scratcher.loadFile (sample.file);
    scratcher.getStartMarker().setPosition (true, 0.5);
    scratcher.getStartMarker().dispatchPendingMessages();
    if (scratcher.copyWindow().getMagnitude (0, 0, scratcher.copyWindow().getNumSamples()) < 0.1f)
    {
        state.SkipWithError ("the sample did not load");
        return;
    }

    // Controller 1 sweeps across the window, one event every 64 frames.
    juce::MidiBuffer midi;
    for (int i = 0; i < blockFrames; i += framesPerController)
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, (i * 13 / framesPerController) % 128), i);
    module.getMidiInput().getBuffer() = midi;

    auto& out = module.getAudioOutput().getBuffer();
    out.setSize (2, blockFrames);

    for (auto _ : state)
    {
        for (int ch = 0; ch < 2; ++ch)
            out.getRecord (ch)->clearCounters();
        module.processBlock();
        benchmark::DoNotOptimize (out.getRecord (0)->data);
        benchmark::ClobberMemory();
    }
    reportTimePerItem (state, "time_per_frame", blockFrames);
}
BENCHMARK (ScratcherModuleProcessBlock)->ArgName ("rate")->Arg (44100)->Arg (48000);
} // namespace
