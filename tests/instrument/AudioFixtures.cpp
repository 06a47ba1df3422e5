/*
 * Test fixtures for audio: temporary folders removed with their contents, search paths, named
 * pipes, a repeatable multi-channel signal, audio files written through JUCE's basic formats or as
 * WAV byte by byte, WAV header patches, and reading files back. basicFormats keeps one manager for
 * the process and registers its formats on the first call only; registerFrameFormats fills the
 * process-wide AudioFormatManagerEx the same way. Two waits poll every 5 ms until a worker thread
 * has finished a digest or an overview.
 */
#include "instrument/AudioFixtures.h"

#include "framework/gui/AudioFormatManagerEx.h"
#include "instrument/files/WisedFileList.h"
#include "instrument/sample/AudioDataClient.h"
#include "instrument/sample/AudioDataOverviewImage.h"
#include "tests/support/PathBytes.h"

#include <cstring>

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
    vesk::test::removeTree (dir);
}

juce::FileSearchPath foldersOf (std::initializer_list<juce::File> folders)
{
    juce::FileSearchPath path;
    for (const auto& f : folders)
        path.add (f);
    return path;
}

juce::String foldersWrittenIn (const juce::File& pathFile)
{
    juce::FileSearchPath read;
    WisedFileList::readPathFile (pathFile, read);
    return read.toString();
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
        // Each channel's sine is 37% higher than channel 0's: at 441 Hz, channel 1 plays about
        // 604.2 Hz. The phase always uses 44100 Hz, whatever rate the file is later written at.
        const auto f = frequency * (1.0 + 0.37 * c);
        for (int i = 0; i < numFrames; ++i)
        {
            // The ramp repeats every 5000 frames, rising from -0.5 to just under 0.5, so it adds
            // at most 0.15 to the sine's 0.6.
            const auto ramp = (double) (i % 5000) / 5000.0 - 0.5;
            data[i] = (float) (0.6 * std::sin (juce::MathConstants<double>::twoPi * f * i / 44100.0) + 0.3 * ramp);
        }
    }
    return audio;
}

juce::AudioFormatManager& basicFormats()
{
    static juce::AudioFormatManager manager;
    // Registering only when the manager is empty keeps repeated calls from adding the formats
    // twice.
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

    // JUCE's FileOutputStream writes after the end of an existing file, so the old file is deleted
    // first.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
        return false;

    // The last quality option (the highest index), or 0 when the format has none.
    const auto quality = format->getQualityOptions().isEmpty() ? 0 : format->getQualityOptions().size() - 1;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream.get(), sampleRate, (unsigned int) audio.getNumChannels(), bitsPerSample, {}, quality));
    if (writer == nullptr)
        return false;

    // A writer that was made owns the stream, so the unique_ptr lets go of it. When no writer was
    // made, the unique_ptr still deletes the stream.
    stream.release();
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

bool writeRawWav (const juce::File& file, const juce::AudioBuffer<float>& audio, bool asFloat,
                  juce::int64 claimedFrames, double sampleRate)
{
    const auto channels = audio.getNumChannels();
    const auto frames = audio.getNumSamples();
    const int bytesPerSample = asFloat ? 4 : 2;
    const auto claimed = claimedFrames < 0 ? (juce::int64) frames : claimedFrames;
    // The size field has 32 bits: 1e9 frames × 2 channels × 4 bytes gives 8e9, which is cut to
    // 0xffffffff.
    const auto dataSize = (juce::uint32) juce::jmin ((juce::int64) 0xffffffff, claimed * channels * bytesPerSample);

    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    // The RIFF size counts what follows the field: "WAVE" (4), the fmt chunk (24) and the data
    // header (8), which is 36, plus the data.
    out.writeInt ((int) (36 + dataSize));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort ((short) (asFloat ? 3 : 1));
    out.writeShort ((short) channels);
    out.writeInt ((int) sampleRate);
    out.writeInt ((int) sampleRate * channels * bytesPerSample);
    out.writeShort ((short) (channels * bytesPerSample));
    out.writeShort ((short) (bytesPerSample * 8));
    out.write ("data", 4);
    out.writeInt ((int) dataSize);

    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
        {
            const auto v = audio.getSample (c, i);
            if (asFloat)
                out.writeFloat (v);
            else
                out.writeShort ((short) juce::jlimit (-32768, 32767, (int) std::lround (v * 32767.0f)));
        }

    return file.replaceWithData (out.getData(), out.getDataSize());
}

bool setWavSampleFormat (const juce::File& file, int formatTag, int bitsPerSample)
{
    juce::MemoryBlock bytes;
    // 44 bytes is the header writeRawWav writes; "fmt " follows "RIFF", the size and "WAVE" at
    // offset 12.
    if (! file.loadFileAsData (bytes) || bytes.getSize() < 44 || std::memcmp (static_cast<const char*> (bytes.getData()) + 12, "fmt ", 4) != 0)
        return false;

    // The fields of the "fmt " chunk that writeRawWav puts first: the tag at 20, the bits at 34.
    const juce::uint16 tag = juce::ByteOrder::swapIfBigEndian ((juce::uint16) formatTag);
    const juce::uint16 bits = juce::ByteOrder::swapIfBigEndian ((juce::uint16) bitsPerSample);
    // The tag follows the chunk id (12) and size (16). The bits follow channels (22), rate (24),
    // byte rate (28) and block align (32). swapIfBigEndian keeps both little-endian, as WAV needs.
    bytes.copyFrom (&tag, 20, 2);
    bytes.copyFrom (&bits, 34, 2);
    return file.replaceWithData (bytes.getData(), bytes.getSize());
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

juce::String digestOf (const AudioDataClient& client)
{
    // At most 1000 tries of 5 ms each, about 5 s.
    for (int i = 0; i < 1000 && client.getMd5().isEmpty(); ++i)
        juce::Thread::sleep (5);
    return client.getMd5();
}

bool waitForOverview (const AudioDataOverviewImage& overview, int timeoutMs)
{
    // There are timeoutMs / 5 tries: 5000 gives 1000. A timeout under 5 ms gives no wait, only the
    // check below.
    for (int i = 0; i < timeoutMs / 5 && ! overview.isComplete(); ++i)
        juce::Thread::sleep (5);
    return overview.isComplete();
}
} // namespace vesk::testing
