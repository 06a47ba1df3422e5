// Opening a sample (a second of stereo sound) whose metadata takes 1, 4 or 16 MiB, in the forms
// that made the file's decoder crash or slow down: an iXML chunk of nested elements, a list of
// empty cue texts, a file of many small chunks and AIFF marker chunks each counting 65,535
// markers in two bytes. An iteration is one open by the sample loader's reader; the time must
// grow in proportion to the metadata, and be small beside decoding the file.
#include "framework/gui/AudioFormatManagerEx.h"
#include "instrument/sample/SampleFileReader.h"

#include <benchmark/benchmark.h>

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

void BM_OpenSampleWithMetadata (benchmark::State& state)
{
    auto* formats = vesk::AudioFormatManagerEx::getInstance();
    if (formats->getNumKnownFormats() == 0)
        formats->registerBasicFormats();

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
} // namespace
