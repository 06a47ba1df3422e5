#include "instrument/AudioFixtures.h"
#include "instrument/sample/SampleFileReader.h"
#include "support/LogCatcher.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

namespace vesk
{
using namespace vesk::testing;

namespace
{
constexpr int frames = 4000;

std::string le32 (juce::uint32 v) { return { (char) v, (char) (v >> 8), (char) (v >> 16), (char) (v >> 24) }; }
std::string be32 (juce::uint32 v) { return { (char) (v >> 24), (char) (v >> 16), (char) (v >> 8), (char) v }; }
std::string be16 (juce::uint16 v) { return { (char) (v >> 8), (char) v }; }

std::string repeated (const std::string& s, int times)
{
    std::string r;
    r.reserve (s.size() * (size_t) times);
    for (int i = 0; i < times; ++i)
        r += s;
    return r;
}

// A chunk as a RIFF (little-endian sizes) or an AIFF (big-endian) file holds it: id, size,
// data and a pad byte when the data's length is odd. The size written may claim any length.
std::string riffChunk (const char* id, const std::string& data, juce::int64 claimed = -1)
{
    const auto size = (juce::uint32) (claimed < 0 ? (juce::int64) data.size() : claimed);
    return std::string (id, 4) + le32 (size) + data + (data.size() % 2 != 0 ? std::string (1, '\0') : std::string());
}

std::string aiffChunk (const char* id, const std::string& data, juce::int64 claimed = -1)
{
    const auto size = (juce::uint32) (claimed < 0 ? (juce::int64) data.size() : claimed);
    return std::string (id, 4) + be32 (size) + data + (data.size() % 2 != 0 ? std::string (1, '\0') : std::string());
}

enum class Where
{
    beforeTheSound, // between the header and the sound data
    atTheEnd,       // after the sound data (where a chunk claiming more than the file can be)
};

struct ChunkForm
{
    const char* name;
    const char* extension; // "wav" or "aiff"
    std::string chunks;
    Where where;
};

// The nesting that overflowed the stack of JUCE's XML parser.
const std::string deepXml = repeated ("<a>", 200000);

// A chunk whose header claims 4 GiB, in a file of a few kilobytes.
std::string claimingFourGiB (const char* id, bool aiff = false)
{
    const std::string start (700, 'x');
    return aiff ? aiffChunk (id, start, 0xfffffff0) : riffChunk (id, start, 0xfffffff0);
}

std::vector<ChunkForm> chunkForms()
{
    // Cue texts in a RIFF list, each shorter than the fields it starts with: a label (4 bytes of
    // identifier) and a region (20 bytes of fields), of no bytes at all.
    const auto shortCueTexts = riffChunk ("LIST", "adtl" + repeated (riffChunk ("labl", "") + riffChunk ("ltxt", ""), 50000));

    // 65,535 entries counted in a chunk of two bytes, over and over.
    const auto overcounted = [] (const char* id) { return repeated (aiffChunk (id, be16 (0xffff)), 200); };

    return {
        { "WAV, iXML of 200,000 nested elements", "wav", riffChunk ("iXML", deepXml), Where::beforeTheSound },
        { "WAV, axml of 200,000 nested elements", "wav", riffChunk ("axml", deepXml), Where::beforeTheSound },
        { "WAV, bext claiming 4 GiB", "wav", claimingFourGiB ("bext"), Where::atTheEnd },
        { "WAV, smpl claiming 4 GiB", "wav", claimingFourGiB ("smpl"), Where::atTheEnd },
        { "WAV, inst claiming 4 GiB", "wav", claimingFourGiB ("inst"), Where::atTheEnd },
        { "WAV, cue claiming 4 GiB", "wav", claimingFourGiB ("cue "), Where::atTheEnd },
        { "WAV, 100,000 cue texts shorter than their fields", "wav", shortCueTexts, Where::beforeTheSound },
        { "WAV, smpl counting 2^31 - 1 loops in 36 bytes", "wav", riffChunk ("smpl", std::string (28, '\0') + le32 (0x7fffffff) + le32 (0)), Where::beforeTheSound },
        { "WAV, cue counting 2^31 - 1 points in 4 bytes", "wav", riffChunk ("cue ", le32 (0x7fffffff)), Where::beforeTheSound },
        { "AIFF, 200 MARK chunks counting 65,535 markers in 2 bytes", "aiff", overcounted ("MARK"), Where::beforeTheSound },
        { "AIFF, 200 COMT chunks counting 65,535 comments in 2 bytes", "aiff", overcounted ("COMT"), Where::beforeTheSound },
        { "AIFF, INST claiming 4 GiB", "aiff", claimingFourGiB ("INST", true), Where::atTheEnd },
        { "AIFF, 10,000 empty cate chunks", "aiff", repeated (aiffChunk ("cate", ""), 10000), Where::beforeTheSound },
    };
}

// The file's bytes with the chunks put in, and the size of the whole (RIFF or FORM) mended.
juce::MemoryBlock withChunks (const juce::MemoryBlock& file, const ChunkForm& form)
{
    const bool aiff = juce::String (form.extension) == "aiff";
    std::string bytes (static_cast<const char*> (file.getData()), file.getSize());
    // writeRawWav puts the sound data at 36; JUCE's AIFF writer puts its chunks after the 12
    // bytes of the form's header.
    const size_t at = form.where == Where::atTheEnd ? bytes.size() : (aiff ? 12 : 36);
    bytes.insert (at, form.chunks);
    const auto size = (juce::uint32) (bytes.size() - 8);
    bytes.replace (4, 4, aiff ? be32 (size) : le32 (size));
    return { bytes.data(), bytes.size() };
}

// The file served to a reader until it has read more than twice its bytes, or made more reads
// than one for every two bytes; after that the stream is at its end and reads nothing, so a
// reader whose work grows faster than the file ends soon, and the test sees that it went over.
class BudgetStream : public juce::MemoryInputStream
{
public:
    explicit BudgetStream (const juce::MemoryBlock& bytes)
        : juce::MemoryInputStream (bytes, false),
          maxBytes (2 * (juce::int64) bytes.getSize() + 65536),
          maxReads ((juce::int64) bytes.getSize() / 2 + 64)
    {
    }

    int read (void* dest, int numBytes) override
    {
        if (wentOver())
        {
            juce::MemoryInputStream::setPosition (getTotalLength());
            return 0;
        }
        ++reads;
        const auto n = juce::MemoryInputStream::read (dest, numBytes);
        bytesRead += n;
        return n;
    }

    bool isExhausted() override { return wentOver() || juce::MemoryInputStream::isExhausted(); }

    bool wentOver() const { return bytesRead > maxBytes || reads > maxReads; }

    juce::int64 bytesRead = 0, reads = 0;
    const juce::int64 maxBytes, maxReads;
};

// The highest the process's address space has reached, in KiB.
long peakAddressSpaceKiB()
{
    std::ifstream status ("/proc/self/status");
    for (std::string line; std::getline (status, line);)
        if (line.rfind ("VmPeak:", 0) == 0)
            return std::stol (line.substr (7));
    return -1;
}
} // namespace

// Metadata chunks of every form JUCE's WAV and AIFF readers take apart: each file opens at once
// with no line in the log, its decoder's work stays in proportion to the file, nothing near the
// size a chunk claims is allocated, and the sound reads back as written.
TEST (SampleMetadata, NoChunkCrashesStallsOrFloodsTheLoader)
{
    registerFrameFormats();
    TempFolder temp;

    const auto signal = makeSignal (2, frames);
    const auto wav = temp.file ("plain.wav"), aiff = temp.file ("plain.aiff");
    ASSERT_TRUE (writeRawWav (wav, signal, false));
    ASSERT_TRUE (writeAudioFile (aiff, signal));

    for (const auto& form : chunkForms())
    {
        SCOPED_TRACE (form.name);
        const bool isAiff = juce::String (form.extension) == "aiff";
        const auto plain = isAiff ? aiff : wav;
        const auto expected = readAudioFile (plain);
        ASSERT_EQ (expected.getNumSamples(), frames);

        juce::MemoryBlock plainBytes;
        ASSERT_TRUE (plain.loadFileAsData (plainBytes));
        const auto bytes = withChunks (plainBytes, form);
        const auto file = temp.file (juce::String ("hostile.") + form.extension);
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

        const auto peakBefore = peakAddressSpaceKiB();

        // The decoder itself, as every reader of the format in the process uses it.
        {
            auto* format = basicFormats().findFormatForFileExtension (form.extension);
            ASSERT_NE (format, nullptr);
            auto owned = std::make_unique<BudgetStream> (bytes);
            auto* stream = owned.get();
            std::unique_ptr<juce::AudioFormatReader> decoder (format->createReaderFor (stream, false));
            if (decoder != nullptr)
                owned.release(); // the decoder's now
            ASSERT_FALSE (stream->wentOver()) << stream->bytesRead << " bytes in " << stream->reads << " reads, from a file of " << bytes.getSize();
            ASSERT_NE (decoder, nullptr);
        }

        // The sample loader's reader.
        LogCatcher log;
        auto reader = SampleFileReader::open (file);
        ASSERT_NE (reader, nullptr);
        EXPECT_TRUE (log.lines.isEmpty()) << log.lines.joinIntoString ("\n");
        ASSERT_EQ (reader->lengthInSamples, frames);
        juce::AudioBuffer<float> read (2, frames);
        ASSERT_TRUE (reader->read (&read, 0, frames, 0, true, true));
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < frames; ++i)
                ASSERT_EQ (read.getSample (c, i), expected.getSample (c, i)) << "channel " << c << " frame " << i;

        EXPECT_LT (peakAddressSpaceKiB() - peakBefore, 512 * 1024) << "KiB more address space at its peak";
    }
}
} // namespace vesk
