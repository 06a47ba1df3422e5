#include "instrument/AudioFixtures.h"

#include "framework/gui/AudioFormatManagerEx.h"

#include <sys/stat.h>

namespace vesk::testing
{
TempFolder::TempFolder()
    : dir (juce::File::getSpecialLocation (juce::File::tempDirectory)
               .getChildFile ("quelix-test-" + juce::Uuid().toString()))
{
    dir.createDirectory();
}

TempFolder::~TempFolder()
{
    dir.deleteRecursively (false);
}

bool makeFifo (const juce::File& file)
{
    return ::mkfifo (file.getFullPathName().toRawUTF8(), 0600) == 0;
}

juce::AudioBuffer<float> makeSignal (int numChannels, int numFrames, double frequency)
{
    juce::AudioBuffer<float> audio (numChannels, numFrames);
    for (int c = 0; c < numChannels; ++c)
    {
        auto* data = audio.getWritePointer (c);
        const auto f = frequency * (1.0 + 0.37 * c);
        for (int i = 0; i < numFrames; ++i)
        {
            const auto ramp = (double) (i % 5000) / 5000.0 - 0.5;
            data[i] = (float) (0.6 * std::sin (juce::MathConstants<double>::twoPi * f * i / 44100.0) + 0.3 * ramp);
        }
    }
    return audio;
}

juce::AudioFormatManager& basicFormats()
{
    static juce::AudioFormatManager manager;
    if (manager.getNumKnownFormats() == 0)
        manager.registerBasicFormats();
    return manager;
}

void registerFrameFormats()
{
    auto* formats = AudioFormatManagerEx::getInstance();
    if (formats->getNumKnownFormats() == 0)
        formats->registerBasicFormats();
}

bool writeAudioFile (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, int bitsPerSample)
{
    auto* format = basicFormats().findFormatForFileExtension (file.getFileExtension());
    if (format == nullptr)
        return false;

    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
        return false;

    const auto quality = format->getQualityOptions().isEmpty() ? 0 : format->getQualityOptions().size() - 1;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream.get(), sampleRate, (unsigned int) audio.getNumChannels(), bitsPerSample, {}, quality));
    if (writer == nullptr)
        return false;

    stream.release();
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

juce::AudioBuffer<float> readAudioFile (const juce::File& file)
{
    std::unique_ptr<juce::AudioFormatReader> reader (basicFormats().createReaderFor (file));
    if (reader == nullptr)
        return {};

    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (audio.getArrayOfWritePointers(), audio.getNumChannels(), 0, audio.getNumSamples());
    return audio;
}
} // namespace vesk::testing
