#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

// Ten minutes of stereo noise and tones, 16-bit, 44.1 kHz, written once per run in the
// temporary folder (its peak cache, if any, deleted with it).
inline const juce::File& tenMinuteWav()
{
    static const juce::File file = []
    {
        const auto dir = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("quelix-bench");
        dir.createDirectory();
        const auto wav = dir.getChildFile ("ten-minutes.wav");
        wav.deleteFile();
        wav.withFileExtension ("wpk").deleteFile();

        constexpr int rate = 44100, seconds = 600, block = 44100;
        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (new juce::FileOutputStream (wav), rate, 2, 16, {}, 0));
        juce::AudioBuffer<float> audio (2, block);
        juce::Random random (42);
        for (int s = 0; s < seconds; ++s)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < block; ++i)
                    audio.setSample (c, i, 0.5f * std::sin ((float) (i * (c + 1)) * 0.01f) + 0.2f * (random.nextFloat() - 0.5f));
            writer->writeFromAudioSampleBuffer (audio, 0, block);
        }
        return wav;
    }();
    return file;
}
