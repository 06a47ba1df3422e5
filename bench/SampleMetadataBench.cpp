// Opening a sample (a second of stereo sound) whose metadata takes 1, 4 or 16 MiB, in the forms
// that made the file's decoder crash or slow down: an iXML chunk of nested elements, a list of
// empty cue texts, a file of many small chunks and AIFF marker chunks each counting 65,535
// markers in two bytes. An iteration is one open by the sample loader's reader; the time must
// grow in proportion to the metadata, and be small beside decoding the file.
//
// Then the forms whose cost grew with what the file claims rather than with the sound: a
// ten-minute FLAC whose stream information gives no length (streaming writers leave it so),
// against the same file with its length; a WAV whose INFO list holds a comment of 200 MiB or
// 10 million entries. Besides the time of an open, "peakMiB" is how far the
// resident memory rose above what it was while the file was opened.
#include "bench/TenMinuteSample.h"
#include "tests/support/HostileAudio.h"
#include "framework/gui/AudioFormatManagerEx.h"
#include "instrument/sample/SampleFileReader.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <map>
#include <string>

namespace
{
enum Form
{
    deepIxml,
    emptyCueTexts,
    smallChunks,
    overcountedMarkers,
};

std::string le32 (juce::uint32 v) { return { (char) v, (char) (v >> 8), (char) (v >> 16), (char) (v >> 24) }; }
std::string be32 (juce::uint32 v) { return { (char) (v >> 24), (char) (v >> 16), (char) (v >> 8), (char) v }; }

std::string repeatedTo (const std::string& unit, size_t bytes)
{
    std::string r;
    r.reserve (bytes + unit.size());
    while (r.size() < bytes)
        r += unit;
    return r;
}

// A second of 16-bit stereo silence with the metadata before its sound.
std::string wavWith (const std::string& metadata)
{
    const std::string sound (44100 * 4, '\0');
    const auto body = "WAVEfmt " + le32 (16) + std::string ("\x01\x00\x02\x00", 4) + le32 (44100) + le32 (44100 * 4)
                    + std::string ("\x04\x00\x10\x00", 4) + metadata + "data" + le32 ((juce::uint32) sound.size()) + sound;
    return "RIFF" + le32 ((juce::uint32) body.size()) + body;
}

// The same as an AIFF.
std::string aiffWith (const std::string& metadata)
{
    const std::string sound (44100 * 4, '\0');
    const std::string rate ("\x40\x0e\xac\x44\x00\x00\x00\x00\x00\x00", 10); // 44100 as an 80-bit float
    const auto body = "AIFF" + metadata + "COMM" + be32 (18) + std::string ("\x00\x02", 2) + be32 (44100) + std::string ("\x00\x10", 2) + rate
                    + "SSND" + be32 ((juce::uint32) sound.size() + 8) + be32 (0) + be32 (0) + sound;
    return "FORM" + be32 ((juce::uint32) body.size()) + body;
}

juce::File sampleFile (Form form, size_t mebibytes)
{
    static std::map<std::pair<int, size_t>, std::unique_ptr<juce::TemporaryFile>> made;
    auto& file = made[{ form, mebibytes }];
    if (file != nullptr)
        return file->getFile();

    const auto bytes = mebibytes << 20;
    std::string content;
    switch (form)
    {
        case deepIxml: content = wavWith ("iXML" + le32 ((juce::uint32) bytes) + repeatedTo ("<a>", bytes).substr (0, bytes)); break;
        case emptyCueTexts: content = wavWith ("LIST" + le32 ((juce::uint32) bytes + 4) + "adtl" + repeatedTo ("labl" + le32 (0), bytes)); break;
        case smallChunks: content = wavWith (repeatedTo ("JUNK" + le32 (2) + "xx", bytes)); break;
        case overcountedMarkers: content = aiffWith (repeatedTo ("MARK" + be32 (2) + "\xff\xff", bytes)); break;
    }

    file = std::make_unique<juce::TemporaryFile> (form == overcountedMarkers ? ".aiff" : ".wav");
    file->getFile().replaceWithData (content.data(), content.size());
    return file->getFile();
}

void registerFormats()
{
    auto* formats = vesk::AudioFormatManagerEx::getInstance();
    if (formats->getNumKnownFormats() == 0)
        formats->registerBasicFormats();
}

void BM_OpenSampleWithMetadata (benchmark::State& state)
{
    registerFormats();

    const auto file = sampleFile ((Form) state.range (0), (size_t) state.range (1));
    for (auto _ : state)
    {
        auto reader = vesk::SampleFileReader::open (file);
        if (reader == nullptr || reader->lengthInSamples != 44100)
        {
            state.SkipWithError ("the sample did not open");
            break;
        }
    }
    state.SetBytesProcessed ((int64_t) state.iterations() * file.getSize());
}
BENCHMARK (BM_OpenSampleWithMetadata)
    ->ArgNames ({ "form", "MiB" })
    ->ArgsProduct ({ { deepIxml, emptyCueTexts, smallChunks, overcountedMarkers }, { 1, 4, 16 } })
    ->Unit (benchmark::kMillisecond);

// The ten-minute sample as a FLAC, with its length in the stream information or without.
const juce::File& tenMinuteFlac (bool withLength)
{
    static const std::pair<juce::File, juce::File> files = []
    {
        const auto withTotal = tenMinuteWav().withFileExtension ("flac");
        const auto without = tenMinuteWav().getSiblingFile ("ten-minutes-streamed.flac");
        {
            std::unique_ptr<juce::AudioFormatReader> wav (juce::WavAudioFormat().createReaderFor (tenMinuteWav().createInputStream().release(), true));
            withTotal.deleteFile();
            std::unique_ptr<juce::AudioFormatWriter> writer (
                juce::FlacAudioFormat().createWriterFor (new juce::FileOutputStream (withTotal), 44100.0, 2, 16, {}, 5));
            writer->writeFromAudioReader (*wav, 0, -1);
        }
        // The stream information's 36-bit total of frames, at bytes 13 to 17 of its block.
        juce::MemoryBlock bytes;
        withTotal.loadFileAsData (bytes);
        auto* info = static_cast<juce::uint8*> (bytes.getData()) + 8;
        info[13] &= 0xf0;
        std::memset (info + 14, 0, 4);
        without.replaceWithData (bytes.getData(), bytes.getSize());
        return std::make_pair (withTotal, without);
    }();
    return withLength ? files.first : files.second;
}

void BM_OpenTenMinuteFlac (benchmark::State& state)
{
    registerFormats();
    const auto& file = tenMinuteFlac (state.range (0) != 0);
    for (auto _ : state)
    {
        auto reader = vesk::SampleFileReader::open (file);
        if (reader == nullptr || reader->lengthInSamples != 600 * 44100)
        {
            state.SkipWithError ("the sample did not open with its length");
            break;
        }
    }
}
BENCHMARK (BM_OpenTenMinuteFlac)->ArgName ("lengthGiven")->Arg (1)->Arg (0)->Unit (benchmark::kMillisecond);

enum InfoForm
{
    hugeComment,
    manyEntries,
};

const juce::File& wavWithInfo (InfoForm form)
{
    static std::map<int, std::unique_ptr<juce::TemporaryFile>> made;
    auto& file = made[form];
    if (file != nullptr)
        return file->getFile();

    file = std::make_unique<juce::TemporaryFile> (".wav");
    const auto sound = wavWith ({});
    if (form == hugeComment)
    {
        constexpr juce::uint32 commentBytes = 200u << 20;
        auto head = sound + "LIST" + le32 (commentBytes + 12) + "INFO" + "ICMT" + le32 (commentBytes);
        head.replace (4, 4, le32 ((juce::uint32) (head.size() - 8 + commentBytes)));
        juce::FileOutputStream out (file->getFile());
        out.write (head.data(), head.size());
        const std::string text (1 << 20, 'x');
        for (juce::uint32 i = 0; i < commentBytes >> 20; ++i)
            out.write (text.data(), text.size());
    }
    else
    {
        constexpr int entries = 10000000;
        juce::FileOutputStream out (file->getFile());
        out.write (sound.data(), 4);
        out.writeInt ((int) (sound.size() - 8 + 12 + (size_t) entries * 12));
        out.write (sound.data() + 8, sound.size() - 8);
        out.write ("LIST", 4);
        out.writeInt (entries * 12 + 4);
        out.write ("INFO", 4);
        const auto entry = "ICMT" + le32 (4) + "note";
        std::string block;
        for (int i = 0; i < 10000; ++i)
            block += entry;
        for (int i = 0; i < entries / 10000; ++i)
            out.write (block.data(), block.size());
    }
    return file->getFile();
}

// A line of /proc/self/status, in MiB.
double statusMiB (const char* field)
{
    juce::StringArray lines;
    lines.addLines (juce::File ("/proc/self/status").loadFileAsString());
    for (const auto& line : lines)
        if (line.startsWith (field))
            return line.fromFirstOccurrenceOf (":", false, false).getDoubleValue() / 1024.0;
    return 0.0;
}

// Sets the peak of the resident memory back to what is resident now, and answers that.
double residentMiBFromNowOn()
{
    if (const auto fd = ::open ("/proc/self/clear_refs", O_WRONLY); fd >= 0)
    {
        const auto written = ::write (fd, "5", 1);
        juce::ignoreUnused (written);
        ::close (fd);
    }
    return statusMiB ("VmRSS");
}

void BM_OpenWavWithInfo (benchmark::State& state)
{
    registerFormats();
    const auto& file = wavWithInfo ((InfoForm) state.range (0));
    double peakMiB = 0.0;
    for (auto _ : state)
    {
        const auto before = residentMiBFromNowOn();
        auto reader = vesk::SampleFileReader::open (file);
        if (reader == nullptr || reader->lengthInSamples != 44100)
        {
            state.SkipWithError ("the sample did not open");
            break;
        }
        peakMiB = juce::jmax (peakMiB, statusMiB ("VmHWM") - before);
    }
    state.counters["peakMiB"] = peakMiB;
}
BENCHMARK (BM_OpenWavWithInfo)->ArgName ("form")->Arg (hugeComment)->Arg (manyEntries)->Unit (benchmark::kMillisecond);

void BM_OpenTenMinuteOggVorbis (benchmark::State& state)
{
    registerFormats();
    static const juce::File ogg = []
    {
        const auto file = tenMinuteWav().withFileExtension ("ogg");
        file.deleteFile();
        std::unique_ptr<juce::AudioFormatReader> wav (juce::WavAudioFormat().createReaderFor (tenMinuteWav().createInputStream().release(), true));
        juce::OggVorbisAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (new juce::FileOutputStream (file), 44100.0, 2, 16, {}, format.getQualityOptions().size() - 1));
        writer->writeFromAudioReader (*wav, 0, -1);
        return file;
    }();

    // Checked anew: the file's time of writing changes before each open, so that the check the
    // reader keeps of a file unchanged is not found.
    const bool anew = state.range (0) != 0;
    auto written = ogg.getLastModificationTime();
    for (auto _ : state)
    {
        if (anew)
        {
            state.PauseTiming();
            written = written + juce::RelativeTime::seconds (1);
            ogg.setLastModificationTime (written);
            state.ResumeTiming();
        }
        auto reader = vesk::SampleFileReader::open (ogg);
        if (reader == nullptr || reader->lengthInSamples != 600 * 44100)
        {
            state.SkipWithError ("the sample did not open with its length");
            break;
        }
    }
    state.SetBytesProcessed ((int64_t) state.iterations() * ogg.getSize());
}
BENCHMARK (BM_OpenTenMinuteOggVorbis)->ArgName ("checkedAnew")->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);

void BM_OpenOggChain (benchmark::State& state)
{
    registerFormats();
    const auto parts = (int) state.range (0);
    static std::map<int, std::unique_ptr<juce::TemporaryFile>> made;
    auto& file = made[parts];
    if (file == nullptr)
    {
        file = std::make_unique<juce::TemporaryFile> (".ogg");
        const auto chain = hostile_audio::oggChain (std::vector<int> ((size_t) parts, 2), 2048);
        file->getFile().replaceWithData (chain.getData(), chain.getSize());
    }

    // The refusal's line is not written at every open.
    struct Quiet : juce::Logger
    {
        void logMessage (const juce::String&) override {}
    } quiet;
    juce::Logger::setCurrentLogger (&quiet);

    double peakMiB = 0.0;
    for (auto _ : state)
    {
        const auto before = residentMiBFromNowOn();
        auto reader = vesk::SampleFileReader::open (file->getFile());
        benchmark::DoNotOptimize (reader.get());
        peakMiB = juce::jmax (peakMiB, statusMiB ("VmHWM") - before);
    }
    juce::Logger::setCurrentLogger (nullptr);
    state.counters["peakMiB"] = peakMiB;
    state.counters["fileMiB"] = (double) file->getFile().getSize() / (1 << 20);
}
BENCHMARK (BM_OpenOggChain)->ArgName ("parts")->Arg (256)->Arg (6000)->Unit (benchmark::kMillisecond);
} // namespace
