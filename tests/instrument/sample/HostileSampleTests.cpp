#include "instrument/AudioFixtures.h"
#include "instrument/engine/Scratcher.h"
#include "instrument/sample/AudioDataPart.h"
#include "instrument/sample/AudioPart.h"
#include "instrument/sample/AudioDataOverviewImage.h"
#include "instrument/sample/PeakCacheFile.h"
#include "instrument/sample/SampleFileReader.h"
#include "instrument/files/ResourceManager.h"
#include "instrument/files/WisedFileList.h"
#include "support/AsOrdinaryUser.h"
#include "support/LogCatcher.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace vesk
{
using namespace vesk::testing;

namespace
{
// What the sample loader must make of a hostile file.
enum class Outcome
{
    badValuesReadAs,           // it plays; every sample read is finite, the bad ones read as badReadsAs
    refused,                   // no reader opens on it, with a line in the log; a client can't load it
    keptAsMissing,             // restored from a state it is kept, saved again and searched for
    sizedByRealFrames,         // its overview and cache cover the frames really there
};

struct HostileSample
{
    const char* name;
    // Makes the file in the folder and answers the path a state would name.
    std::function<juce::String (const TempFolder&)> make;
    Outcome outcome;
    // For sizedByRealFrames: the frames the file really holds.
    juce::int64 realFrames = 0;
    // For badValuesReadAs: what the bad values read as.
    float badReadsAs = 0.0f;
    // For refused: words the log line's reason must hold, when given.
    const char* reason = nullptr;
};

// Two channels of a test signal with the value put at every 97th frame of both channels.
juce::AudioBuffer<float> signalWith (float bad)
{
    auto audio = makeSignal (2, 4000);
    for (int i = 0; i < audio.getNumSamples(); i += 97)
        for (int c = 0; c < 2; ++c)
            audio.setSample (c, i, bad);
    return audio;
}

juce::String floatWavWith (const TempFolder& temp, const char* name, float bad)
{
    const auto file = temp.file (name);
    EXPECT_TRUE (writeRawWav (file, signalWith (bad), true));
    return file.getFullPathName();
}

// A whole AIFF written by the format's own writer, changed by edit.
juce::String aiffWith (const TempFolder& temp, const char* name, const std::function<void (juce::MemoryBlock&)>& edit)
{
    const auto file = temp.file (name);
    EXPECT_TRUE (writeAudioFile (file, makeSignal (2, 4000)));
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    edit (bytes);
    file.replaceWithData (bytes.getData(), bytes.getSize());
    return file.getFullPathName();
}

constexpr int realFrames = 4000;

// The format's own decoder takes the header's word for the length.
void expectDecoderBelieves (const juce::File& file, juce::int64 claimedFrames)
{
    std::unique_ptr<juce::AudioFormatReader> decoder (basicFormats().createReaderFor (file));
    ASSERT_NE (decoder, nullptr);
    EXPECT_EQ (decoder->lengthInSamples, claimedFrames);
}

juce::String wavClaiming (const TempFolder& temp, juce::int64 frames)
{
    const auto file = temp.file ("claims" + juce::String (frames) + ".wav");
    EXPECT_TRUE (writeRawWav (file, makeSignal (2, realFrames), false, frames));
    expectDecoderBelieves (file, frames);
    return file.getFullPathName();
}

// A FLAC whose stream header claims 2^36 - 1 frames, the most its 36 bits can say.
juce::String flacClaimingTwoToTheThirtySix (const TempFolder& temp)
{
    const auto file = temp.file ("claims.flac");
    EXPECT_TRUE (writeAudioFile (file, makeSignal (2, realFrames)));
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    EXPECT_EQ (std::memcmp (bytes.getData(), "fLaC", 4), 0);
    auto* header = static_cast<juce::uint8*> (bytes.getData()) + 8; // the stream information block
    header[13] |= 0x0f;
    std::memset (header + 14, 0xff, 4);
    file.replaceWithData (bytes.getData(), bytes.getSize());
    expectDecoderBelieves (file, ((juce::int64) 1 << 36) - 1);
    return file.getFullPathName();
}

juce::String unreadableWav (const TempFolder& temp)
{
    const auto file = temp.file ("locked.wav");
    EXPECT_TRUE (writeAudioFile (file, makeSignal (2, 4000)));
    EXPECT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0), 0);
    return file.getFullPathName();
}

juce::String fifo (const TempFolder& temp)
{
    const auto file = temp.file ("pipe.wav");
    EXPECT_TRUE (makeFifo (file));
    return file.getFullPathName();
}

juce::String folder (const TempFolder& temp)
{
    const auto file = temp.file ("folder.wav");
    EXPECT_TRUE (file.createDirectory());
    return file.getFullPathName();
}

// Where the chunk with this id starts in an AIFF.
size_t chunkAt (const juce::MemoryBlock& bytes, const char* id)
{
    for (size_t i = 12; i + 4 <= bytes.getSize(); ++i)
        if (std::memcmp (static_cast<const char*> (bytes.getData()) + i, id, 4) == 0)
            return i;
    ADD_FAILURE() << "no " << id << " chunk";
    return 0;
}

size_t soundDataChunk (const juce::MemoryBlock& bytes) { return chunkAt (bytes, "SSND"); }

// A WAV whose header gives a sample format JUCE's decoder opens but converts nothing of.
juce::String wavOfSampleFormat (const TempFolder& temp, const char* name, int formatTag, int bits)
{
    const auto file = temp.file (name);
    EXPECT_TRUE (writeRawWav (file, makeSignal (2, 4000), false));
    EXPECT_TRUE (setWavSampleFormat (file, formatTag, bits));
    EXPECT_NE (std::unique_ptr<juce::AudioFormatReader> (basicFormats().createReaderFor (file)), nullptr);
    return file.getFullPathName();
}

// A WAV whose header gives a sample encoding JUCE's decoder opens nothing on.
juce::String wavOfUnreadEncoding (const TempFolder& temp, const char* name, int formatTag)
{
    const auto file = temp.file (name);
    EXPECT_TRUE (writeRawWav (file, makeSignal (2, 4000), false));
    EXPECT_TRUE (setWavSampleFormat (file, formatTag, 8));
    EXPECT_EQ (std::unique_ptr<juce::AudioFormatReader> (basicFormats().createReaderFor (file)), nullptr);
    return file.getFullPathName();
}

// An Ogg Vorbis file cut inside its headers, so that its decoder opens nothing on it.
juce::String oggCutShort (const TempFolder& temp)
{
    const auto file = temp.file ("cut.ogg");
    EXPECT_TRUE (writeAudioFile (file, makeSignal (2, 4000)));
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    EXPECT_GT (bytes.getSize(), 1000u);
    file.replaceWithData (bytes.getData(), 1000);
    EXPECT_EQ (std::unique_ptr<juce::AudioFormatReader> (basicFormats().createReaderFor (file)), nullptr);
    return file.getFullPathName();
}

// An AIFF whose common chunk gives this many bits per sample.
juce::String aiffOfBits (const TempFolder& temp, const char* name, int bits)
{
    const auto path = aiffWith (temp, name, [bits] (juce::MemoryBlock& b) {
        // After the id and size: channels (2 bytes), frames (4), then the bits (2, big-endian).
        const auto at = (int) chunkAt (b, "COMM") + 8 + 2 + 4;
        const char value[] = { (char) (bits >> 8), (char) bits };
        b.copyFrom (value, at, 2); });
    EXPECT_NE (std::unique_ptr<juce::AudioFormatReader> (basicFormats().createReaderFor (juce::File (path))), nullptr);
    return path;
}

const HostileSample hostileSamples[] = {
    { "NaN", [] (const TempFolder& t) { return floatWavWith (t, "nan.wav", std::numeric_limits<float>::quiet_NaN()); },
      Outcome::badValuesReadAs },
    { "+Inf", [] (const TempFolder& t) { return floatWavWith (t, "inf.wav", std::numeric_limits<float>::infinity()); },
      Outcome::badValuesReadAs },
    { "-Inf", [] (const TempFolder& t) { return floatWavWith (t, "minf.wav", -std::numeric_limits<float>::infinity()); },
      Outcome::badValuesReadAs },
    { "1e30", [] (const TempFolder& t) { return floatWavWith (t, "huge.wav", 1.0e30f); },
      Outcome::badValuesReadAs, 0, SampleFileReader::maxSampleMagnitude },
    { "-FLT_MAX", [] (const TempFolder& t) { return floatWavWith (t, "lowest.wav", std::numeric_limits<float>::lowest()); },
      Outcome::badValuesReadAs, 0, -SampleFileReader::maxSampleMagnitude },
    { "just over the bound", [] (const TempFolder& t) { return floatWavWith (t, "over.wav", 256.5f); },
      Outcome::badValuesReadAs, 0, SampleFileReader::maxSampleMagnitude },
    { "WAV of 16-bit float samples", [] (const TempFolder& t) { return wavOfSampleFormat (t, "halffloat.wav", 3, 16); },
      Outcome::refused },
    { "AIFF of 99-bit samples", [] (const TempFolder& t) { return aiffOfBits (t, "wide.aiff", 99); },
      Outcome::refused },
    { "AIFF cut before its sound data",
      [] (const TempFolder& t) { return aiffWith (t, "short.aif", [] (juce::MemoryBlock& b) { b.setSize (soundDataChunk (b)); }); },
      Outcome::refused },
    { "AIFF without a sound-data chunk",
      [] (const TempFolder& t) { return aiffWith (t, "nodata.aiff", [] (juce::MemoryBlock& b) { b.copyFrom ("JUNK", (int) soundDataChunk (b), 4); }); },
      Outcome::refused },
    { "AIFF whose sound data starts past its chunk",
      [] (const TempFolder& t) { return aiffWith (t, "offset.aiff", [] (juce::MemoryBlock& b) {
          const auto at = soundDataChunk (b) + 8;
          const char offset[] = { 0x7f, 0, 0, 0 };
          b.copyFrom (offset, (int) at, 4); }); },
      Outcome::refused },
    { "A-law WAV", [] (const TempFolder& t) { return wavOfUnreadEncoding (t, "alaw.wav", 6); },
      Outcome::refused, 0, 0.0f, "A-law" },
    { "mu-law WAV", [] (const TempFolder& t) { return wavOfUnreadEncoding (t, "mulaw.wav", 7); },
      Outcome::refused, 0, 0.0f, "mu-law" },
    { "WAV of ADPCM samples", [] (const TempFolder& t) { return wavOfUnreadEncoding (t, "adpcm.wav", 2); },
      Outcome::refused, 0, 0.0f, "encoding 0x0002" },
    { "Ogg Vorbis cut inside its headers", oggCutShort, Outcome::refused, 0, 0.0f, "its headers are cut short" },
    { "WAV claiming 10^9 frames", [] (const TempFolder& t) { return wavClaiming (t, 1000000000); },
      Outcome::sizedByRealFrames, realFrames },
    { "WAV claiming 2^32 - 1 bytes", [] (const TempFolder& t) { return wavClaiming (t, 0x3fffffff); },
      Outcome::sizedByRealFrames, realFrames },
    { "FLAC claiming 2^36 frames", flacClaimingTwoToTheThirtySix, Outcome::sizedByRealFrames, realFrames },
    { "unreadable", unreadableWav, Outcome::keptAsMissing },
    { "FIFO", fifo, Outcome::keptAsMissing },
    { "folder", folder, Outcome::keptAsMissing },
    { "relative path", [] (const TempFolder&) { return juce::String ("samples/../takes/kick.wav"); }, Outcome::keptAsMissing },
};

// The file reads whole; the bad frames read as the given value and every other frame as
// written. The engine's window over it holds finite values within the bound only.
void expectBadValuesReadAs (const juce::File& file, float value)
{
    auto reader = AudioDataPart::openReader (file);
    ASSERT_NE (reader, nullptr);
    const auto written = signalWith (value);
    juce::AudioBuffer<float> read (2, (int) reader->lengthInSamples);
    ASSERT_EQ (read.getNumSamples(), written.getNumSamples());
    reader->read (&read, 0, read.getNumSamples(), 0, true, true);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < read.getNumSamples(); ++i)
            ASSERT_EQ (read.getSample (c, i), written.getSample (c, i)) << "channel " << c << " frame " << i;

    Scratcher engine;
    engine.prepare (44100.0);
    engine.getStartMarker().setPosition (true, 0.5);
    engine.loadFile (file);
    const auto window = engine.copyWindow();
    ASSERT_GT (window.getNumSamples(), 0);
    for (int c = 0; c < window.getNumChannels(); ++c)
        for (int i = 0; i < window.getNumSamples(); ++i)
            ASSERT_LE (std::abs (window.getSample (c, i)), SampleFileReader::maxSampleMagnitude) << "channel " << c << " index " << i;
}

int requestsFor (const FileReciever* receiver)
{
    int n = 0;
    if (auto* list = WisedFileList::getInstanceWithoutCreating())
        for (const auto& request : list->getRequests())
            n += request != nullptr && request->getReceiver() == receiver ? 1 : 0;
    return n;
}

// Restores a state naming the path into the client, as the engine does: read, then request.
void restoreNaming (AudioPart& client, const juce::String& statePath, const juce::String& digest)
{
    juce::XmlElement loop ("audioloop");
    auto* element = loop.createNewChildElement ("audiodataclient");
    element->setAttribute ("path", statePath);
    element->setAttribute ("md5", digest);
    client.readXml (loop);
    client.request (true);
}

// Restored into a client that plays another sample, and into a fresh one, the state's path and
// digest are what is saved again, neither plays anything, and the restore's checks are passed.
void expectRestoredSilent (const juce::String& statePath, const TempFolder& temp,
                           const std::function<void (AudioPart&)>& check)
{
    const auto playing = temp.file ("playing.wav");
    ASSERT_TRUE (writeAudioFile (playing, makeSignal (1, 3000)));
    const juce::String digest ("0123456789abcdef0123456789abcdef");

    AudioPart used (true), fresh (true);
    ASSERT_TRUE (used.setFile (playing, true, true));

    const AsOrdinaryUser user;
    for (auto* client : { &used, &fresh })
    {
        restoreNaming (*client, statePath, digest);

        const auto saved = client->createXml();
        const auto* savedClient = saved->getChildByName ("audiodataclient");
        ASSERT_NE (savedClient, nullptr);
        EXPECT_EQ (savedClient->getStringAttribute ("path"), statePath);
        EXPECT_EQ (savedClient->getStringAttribute ("md5"), digest);
        EXPECT_EQ (client->getPart(), nullptr);
        check (*client);
    }
}

// Kept as written and searched for: one search request per client.
void expectKeptAsMissing (const juce::String& statePath, const TempFolder& temp)
{
    expectRestoredSilent (statePath, temp, [] (AudioPart& client) { EXPECT_EQ (requestsFor (&client), 1); });
}

// Loaded twice: the first load scans and writes a cache, the second reads it. Both times the
// overview covers the real frames only, and the cache holds their peaks and no more.
void expectSizedByRealFrames (const juce::File& file, juce::int64 frames)
{
    const auto peakFrames = PeakScanner::getNumPeakFrames (frames);
    for (const bool fromCache : { false, true })
    {
        SCOPED_TRACE (fromCache ? "from the cache" : "scanned");
        AudioPart client (true);
        ASSERT_TRUE (client.setFile (file, true, true));
        auto* overview = client.getPart()->getOverview();
        ASSERT_NE (overview, nullptr);
        waitForOverview (*overview, 10000);
        overview->waitForScan (-1);

        ASSERT_TRUE (overview->isComplete());
        EXPECT_EQ (overview->wasReadFromCache(), fromCache);
        EXPECT_EQ (overview->getPeaks()->getNumSamples(), peakFrames);
        EXPECT_EQ (overview->getTotalFrames(), frames);
        EXPECT_EQ (overview->getFramesDone(), frames);

        juce::AudioBuffer<float> cached;
        EXPECT_EQ (PeakCacheFile (file).read (cached, 2, std::numeric_limits<juce::int64>::max()), frames);
        EXPECT_EQ (cached.getNumSamples(), peakFrames);
        EXPECT_LT (PeakCacheFile (file).getFile().getSize(), 4096);
    }
}

// Nothing reads it, the log says why, and nothing is written beside it; a state naming it plays
// nothing.
void expectRefused (const juce::File& file, const char* reason, const TempFolder& temp)
{
    {
        LogCatcher log;
        EXPECT_EQ (AudioDataPart::openReader (file), nullptr);
        ASSERT_EQ (log.lines.size(), 1);
        EXPECT_TRUE (log.lines[0].startsWith ("Quelix: " + file.getFullPathName() + " was ignored: ")) << log.lines[0];
        if (reason != nullptr)
        {
            EXPECT_TRUE (log.lines[0].contains (reason)) << log.lines[0];
        }
    }

    // Loading it says so once too.
    AudioPart client (true);
    {
        LogCatcher log;
        EXPECT_FALSE (client.setFile (file, true, true));
        EXPECT_EQ (log.lines.size(), 1) << log.lines.joinIntoString ("\n");
    }
    EXPECT_EQ (client.getPart(), nullptr);
    EXPECT_FALSE (PeakCacheFile (file).getFile().exists());

    expectRestoredSilent (file.getFullPathName(), temp, [] (AudioPart&) {});
    EXPECT_FALSE (PeakCacheFile (file).getFile().exists());
}
} // namespace

TEST (HostileSamples, TheLoaderMakesSomethingSoundOfEach)
{
    registerFrameFormats();
    TempFolder temp;

    for (const auto& sample : hostileSamples)
    {
        SCOPED_TRACE (sample.name);
        const auto path = sample.make (temp);
        const juce::File file (juce::File::isAbsolutePath (path) ? path : juce::String());

        switch (sample.outcome)
        {
            case Outcome::badValuesReadAs: expectBadValuesReadAs (file, sample.badReadsAs); break;
            case Outcome::refused: expectRefused (file, sample.reason, temp); break;
            case Outcome::keptAsMissing: expectKeptAsMissing (path, temp); break;
            case Outcome::sizedByRealFrames: expectSizedByRealFrames (file, sample.realFrames); break;
        }
    }
}
} // namespace vesk
