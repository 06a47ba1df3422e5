#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <initializer_list>

namespace vesk
{
class AudioDataClient;
class AudioDataOverviewImage;
}

namespace vesk::testing
{
// A fresh folder under the system's temporary folder, deleted with its content.
struct TempFolder
{
    TempFolder();
    ~TempFolder();

    juce::File file (const juce::String& relativePath) const { return dir.getChildFile (relativePath); }

    juce::File dir;
};

// A search path of the folders, in this order.
juce::FileSearchPath foldersOf (std::initializer_list<juce::File> folders);

// The search folders a folder-list file ("path.xml") holds, as one text.
juce::String foldersWrittenIn (const juce::File& pathFile);

// Makes a named pipe (a FIFO) at the path; answers success. Reading one blocks until a writer
// comes, which is what code that should only read regular files must not do.
bool makeFifo (const juce::File& file);

// A deterministic test signal: a different sine and ramp per channel, within +-0.9.
juce::AudioBuffer<float> makeSignal (int numChannels, int numFrames, double frequency = 441.0);

// Writes the audio in the format its extension names (wav, aiff, flac, ogg). Answers success.
bool writeAudioFile (const juce::File& file, const juce::AudioBuffer<float>& audio,
                     double sampleRate = 44100.0, int bitsPerSample = 16);

// Writes a WAV byte by byte, so that the samples and the header can be anything: 32-bit float
// samples as given (NaN and infinities included) or 16-bit integers, and a "data" chunk whose
// size field claims claimedFrames frames (-1: the frames written). Answers success.
bool writeRawWav (const juce::File& file, const juce::AudioBuffer<float>& audio, bool asFloat,
                  juce::int64 claimedFrames = -1, double sampleRate = 44100.0);

// Rewrites the format tag (1 integer PCM, 3 float) and the bits per sample in the header of a
// WAV that writeRawWav wrote, leaving its data as it is. Answers success.
bool setWavSampleFormat (const juce::File& file, int formatTag, int bitsPerSample);

// Reads a whole audio file with JUCE's basic formats; an empty buffer when it can't be read.
juce::AudioBuffer<float> readAudioFile (const juce::File& file);

// The client's digest once its digest thread has computed it (empty if that takes over 5 s).
juce::String digestOf (const AudioDataClient& client);

// Waits, up to about timeoutMs, for the overview's thread to read the whole file; answers
// whether the overview is complete.
bool waitForOverview (const AudioDataOverviewImage& overview, int timeoutMs = 5000);

// The basic formats (WAV, AIFF, FLAC, Ogg Vorbis).
juce::AudioFormatManager& basicFormats();

// Registers the basic formats in the process-wide manager, as a frame would on first use.
void registerFrameFormats();
} // namespace vesk::testing
