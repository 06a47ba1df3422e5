/*
 * Builds each reader's seed inputs from fixed recipes. Sample files are assembled byte by byte or
 * encoded with JUCE's formats, with the Ogg stream serials set to fixed numbers. Peak caches,
 * presets and settings are written into the fixture's folder, read back and deleted. The state
 * seeds start from the fixture's start state: withFixedNames turns its sample path and random ids
 * into fixed text, stateText unwraps the "VC2!" block, and binaryState wraps it again. makeSeeds
 * picks the recipe by reader.
 */
#include "tests/fuzz/harness/Seeds.h"

#include "tests/fuzz/harness/MutationTools.h"

#include "frame/PresetListBase.h"
#include "frame/Product.h"
#include "frame/Translate.h"
#include "frame/VeskFrame.h"
#include "instrument/sample/PeakCacheFile.h"
#include "instrument/sample/PeakScanner.h"
#include "tests/support/FlacFraming.h"
#include "tests/support/HostileAudio.h"

#include <juce_data_structures/juce_data_structures.h>

namespace vesk::fuzz
{
namespace
{
using namespace hostile_audio;

// Copies every byte of the block, zeros included, into a string of exactly its size.
Bytes bytesOf (const juce::MemoryBlock& block) { return { static_cast<const char*> (block.getData()), block.getSize() }; }

Bytes bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return bytesOf (block);
}

//==============================================================================
// Sample files.
std::string extensibleWav (int channels, int frames, int bits)
{
    // Bytes per interleaved frame; for example, 2 channels of 24 bits give 6.
    const auto bytesPerFrame = (juce::uint32) (channels * bits / 8);
    const auto sound = soundBytes (channels, frames, bits / 8, false);
    const std::string pcmGuid ("\x01\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71", 16);
    // The format chunk's 40 bytes are the tag 0xfffe, channels, rate, byte rate, block align and
    // bits (16), then extension size 22, valid bits, a channel mask of 3 and the 16-byte subformat
    // (24).
    const auto body = "WAVEfmt " + le32 (40) + le16 (0xfffe) + le16 ((juce::uint32) channels) + le32 (44100) + le32 (44100 * bytesPerFrame)
                    + le16 (bytesPerFrame) + le16 ((juce::uint32) bits) + le16 (22) + le16 ((juce::uint32) bits) + le32 (3) + pcmGuid
                    + "data" + le32 ((juce::uint32) sound.size()) + sound;
    // The RIFF size counts everything after its own field, from "WAVE" on.
    return "RIFF" + le32 ((juce::uint32) body.size()) + body;
}

// A WAV of a format chunk and a data chunk made an RF64 (or BW64); with dataFirst, the sound data
// before the format, as some writers put it.
std::string rf64 (std::string bytes, const char* mark, bool dataFirst)
{
    // The format chunk's size is read at offset 16 (after "RIFF", its size, "WAVE" and "fmt "),
    // plus 8 for its header; a 16-byte format body gives 24.
    const auto fmtSize = 8 + (size_t) mutations::getNumber (bytes, 16, 4, false);
    // Keeps the 12-byte header, then moves all that followed the format chunk ahead of it. This
    // takes the data chunk to be the only other chunk.
    if (dataFirst)
        bytes = bytes.substr (0, 12) + bytes.substr (12 + fmtSize) + bytes.substr (12, fmtSize);
    // makeRf64 is handed the offset where the data chunk now begins: 12 when it comes first, else
    // just past the format chunk.
    mutations::makeRf64 (bytes, dataFirst ? 12 : 12 + fmtSize, mark);
    return bytes;
}

juce::MemoryBlock encodeOgg (const juce::AudioBuffer<float>& audio, int quality, juce::uint32 serial)
{
    auto block = encode (juce::OggVorbisAudioFormat(), audio, 44100.0, quality);
    // The encoder draws its stream's serial at random.
    setOggSerial (block, serial);
    return block;
}

// A FLAC with a seek table, tags and padding after its stream information.
std::string flacWithMetadata (const juce::MemoryBlock& flac)
{
    auto bytes = bytesOf (flac);
    // Marker (4) plus the stream information block's header (4) and body (34) make 42; anything
    // shorter or unmarked is returned as it came.
    if (bytes.size() < 42 || bytes.compare (0, 4, "fLaC") != 0)
        return bytes;
    // Clears the last-block flag on the stream information, since new blocks now follow it.
    bytes[4] = (char) (bytes[4] & 0x7f);
    const auto block = [] (int type, const std::string& body, bool last) {
        // A metadata block header is one byte of last flag and type, then a 24-bit big-endian
        // length (be32 with its top byte dropped).
        return std::string (1, (char) ((last ? 0x80 : 0) | type)) + be32 ((juce::uint32) body.size()).substr (1) + body;
    };
    // One seek point of 18 bytes: an 8-byte sample number, an 8-byte offset (both zero) and a
    // 16-bit count of 4096 samples.
    const std::string seekPoint = std::string (8, '\0') + std::string (8, '\0') + be16 (4096);
    // Vorbis comments in little-endian: vendor length 6 and "vendor", one comment, length 7 and
    // "TITLE=x".
    const std::string tags = le32 (6) + "vendor" + le32 (1) + le32 (7) + "TITLE=x";
    // Inserted right after the stream information at offset 42. Only the 16 bytes of padding (type
    // 1) carry the last flag.
    bytes.insert (42, block (3, seekPoint, false) + block (4, tags, false) + block (1, std::string (16, '\0'), true));
    return bytes;
}

// A FLAC of frames of 192 samples each (a block size not a multiple of 512), written sample by
// sample (verbatim): the many frames a stream has, each with its own header, in a few kilobytes.
std::string verbatimFlac (int channels, int frames)
{
    using namespace mutations;
    constexpr int block = 192, bits = 16;
    // Total samples in the stream; for example, 6 frames of 192 make 1152.
    const auto total = (juce::uint64) frames * block;
    // Stream information: block sizes, frame sizes unknown, then rate, channels, bits and length
    // in 64 bits, and no digest.
    const auto packed = ((juce::uint64) 44100 << 44) | ((juce::uint64) (channels - 1) << 41) | ((juce::uint64) (bits - 1) << 36) | total;
    // 34 bytes: minimum and maximum block size (both 192), six zero bytes for the unknown frame
    // sizes, the 8 packed bytes, and a zero digest.
    std::string info = be16 (block) + be16 (block) + std::string (6, '\0') + be32 ((juce::uint32) (packed >> 32)) + be32 ((juce::uint32) packed)
                     + std::string (16, '\0');
    // Header byte 0x80 marks a last block of type 0 (stream information), followed by the 24-bit
    // length 34.
    auto flac = "fLaC" + std::string (1, (char) 0x80) + be32 ((juce::uint32) info.size()).substr (1) + info;

    for (int f = 0; f < frames; ++f)
    {
        // Block size code 1 (192), rate code 9 (44.1 kHz), channels independent, 16 bits.
        std::string frame { (char) 0xff, (char) 0xf8, (char) 0x19, (char) (((channels - 1) << 4) | (4 << 1)), (char) f };
        // The header's CRC-8 covers every header byte before it.
        frame += (char) flac_framing::crc8 (reinterpret_cast<const u8*> (frame.data()), frame.size());
        // The samples come interleaved, two bytes each. The loop below takes channel c's sample i
        // from offset (i * channels + c) * 2.
        const auto sound = soundBytes (channels, block, 2, true);
        for (int c = 0; c < channels; ++c)
        {
            frame += (char) 0x02; // a verbatim subframe
            for (int i = 0; i < block; ++i)
                frame += sound.substr ((size_t) ((i * channels + c) * 2), 2);
        }
        // The frame's CRC-16 covers the whole frame so far: header, CRC-8 and every subframe.
        frame += be16 (flac_framing::crc16 (reinterpret_cast<const u8*> (frame.data()), frame.size()));
        flac += frame;
    }
    return flac;
}

std::vector<Bytes> sampleSeeds()
{
    const auto stereo = tones (2, 4000), mono = tones (1, 3000);
    // Each recipe is fixed, so the list holds the same bytes in the same order on every run. The
    // RF64 and BW64 seeds are plain WAVs rewritten by rf64, one of them with its data chunk ahead
    // of the format.
    return {
        wav (2, 2000, 16),
        wav (1, 1500, 8),
        wav (2, 1000, 24),
        wav (1, 1000, 32),
        wav (2, 1000, 32, true),
        wav (2, 800, 16, false, "LIST" + le32 (12) + "INFOISFT" + le32 (3) + "ab\0" + std::string (1, '\0') + "JUNK" + le32 (3) + "xyz" + std::string (1, '\0')),
        extensibleWav (2, 1000, 24),
        rf64 (wav (2, 1000, 16), "RF64", false),
        rf64 (wav (1, 1000, 24), "BW64", false),
        rf64 (wav (2, 500, 16), "RF64", true),
        aiff (2, 1000, 16),
        aiff (1, 800, 24, nullptr, "ANNO" + be32 (3) + "abc" + std::string (1, '\0')),
        aiff (2, 600, 16, "sowt"),
        aiff (1, 500, 32, "fl32"),
        bytesOf (encode (juce::FlacAudioFormat(), stereo)),
        flacWithMetadata (encode (juce::FlacAudioFormat(), mono)),
        verbatimFlac (2, 6),
        bytesOf (encodeOgg (stereo, 10, 0x51756c78)),
        bytesOf (encodeOgg (mono, 0, 0x51756c79)),
        // Six channels (5.1), which the reader gives in WAV's order, the front left and right first.
        bytesOf (encodeOgg (tones (6, 2000), 0, 0x51756c7a)),
        // Long enough that the decoder seeks in it (it keeps 4,096 frames decoded, which hold the
        // whole of the others).
        bytesOf (encodeOgg (tones (2, 12000), 0, 0x51756c7b)),
        bytesOf (oggChain ({ 2, 2 }, 1500)),
    };
}

//==============================================================================
// The peak caches written for the fixture's audio file.
std::vector<Bytes> peakCacheSeeds (ReaderFixture& fixture)
{
    std::vector<Bytes> seeds;
    // The cache belongs to the fixture's peak audio file, so each write replaces the same file.
    const PeakCacheFile cache (fixture.getPeakAudioFile());
    for (double rate : { 44100.0, 8000.0 })
    {
        // Sized for 3000 audio frames, the same count that is passed to write below.
        juce::AudioBuffer<float> peaks (fixture.getPeakAudioChannels(), (int) PeakScanner::getNumPeakFrames (3000));
        for (int c = 0; c < peaks.getNumChannels(); ++c)
            for (int i = 0; i < peaks.getNumSamples(); ++i)
                peaks.setSample (c, i, (i % 2 == 0 ? -0.5f : 0.5f) * (float) (c + 1) / 2.0f);
        // Deleted first, so the bytes read back come only from this write.
        cache.getFile().deleteFile();
        // A failed write adds no seed, so the list can hold fewer than two.
        if (cache.write (peaks, rate, 3000))
            seeds.push_back (bytesOf (cache.getFile()));
    }
    cache.getFile().deleteFile();
    return seeds;
}

//==============================================================================
// The plug-in's own texts: the sample's path replaced by the token, the random ids by fixed ones.
Bytes withFixedNames (Bytes text, const juce::File& sample)
{
    const auto path = sample.getFullPathName().toStdString();
    // The scan resumes past the token it just wrote, so a token that contains the path is not
    // matched again.
    for (size_t at = 0; (at = text.find (path, at)) != std::string::npos; at += std::strlen (samplePathToken))
        text.replace (at, path.size(), samplePathToken);

    // Only lowercase hex digits count as an id.
    const auto isHex = [] (char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
    int made = 0;
    for (size_t at = 0; (at = text.find ('"', at)) != std::string::npos; ++at)
    {
        // An id is a quote, 32 characters, then a quote at at + 33. A value right after "md5=" is
        // left as it is.
        if (at + 33 >= text.size() || text[at + 33] != '"' || (at >= 4 && text.compare (at - 4, 4, "md5=") == 0))
            continue;
        if (std::all_of (text.begin() + (long) at + 1, text.begin() + (long) at + 33, isHex))
        {
            // Ids are numbered in the order they are found: the first becomes 31 zeros and "1",
            // the tenth ends in "a".
            const auto id = juce::String::toHexString (++made).paddedLeft ('0', 32).toStdString();
            text.replace (at + 1, 32, id);
        }
    }
    return text;
}

Bytes binaryState (const Bytes& text)
{
    // The inverse of stateText: "VC2!", the text's length in little-endian, the text and a zero
    // byte.
    return "VC2!" + le32 ((juce::uint32) text.size()) + text + std::string (1, '\0');
}

Bytes stateText (const juce::MemoryBlock& state)
{
    // Nine bytes are the least that hold the 8-byte header and the trailing zero.
    if (state.getSize() < 9)
        return {};
    // Uses the block's size, not its stored length; a 20-byte block gives the 11 bytes from offset
    // 8.
    return bytesOf (state).substr (8, state.getSize() - 9);
}

// The plug-in's own state, naming the fixture's sample and naming none.
std::vector<Bytes> plainStateSeeds (ReaderFixture& fixture)
{
    const auto named = withFixedNames (stateText (fixture.getStartState()), fixture.getSampleFile());
    auto unnamed = named;
    // Removes every token, leaving the text that surrounded each one, so this state names no
    // sample.
    for (size_t at = 0; (at = unnamed.find (samplePathToken, at)) != std::string::npos;)
        unnamed.erase (at, std::strlen (samplePathToken));
    return { binaryState (named), binaryState (unnamed) };
}

// Those, and the state naming each sample seed, which it carries.
std::vector<Bytes> stateSeeds (ReaderFixture& fixture)
{
    auto seeds = plainStateSeeds (fixture);
    auto carrying = withFixedNames (stateText (fixture.getStartState()), fixture.getSampleFile());
    for (size_t at = 0; (at = carrying.find (samplePathToken, at)) != std::string::npos;)
        carrying.replace (at, std::strlen (samplePathToken), attachedSampleToken);
    for (const auto& sample : sampleSeeds())
        seeds.push_back (binaryState (carrying) + sample);
    return seeds;
}

std::vector<Bytes> presetSeeds (ReaderFixture& fixture)
{
    std::vector<Bytes> seeds;
    // A reference dynamic_cast throws std::bad_cast if the instance is not a VeskFrame.
    auto& frame = dynamic_cast<VeskFrame&> (fixture.getInstance());
    // With no product or no preset list, only the shipped init preset is seeded.
    if (auto* list = frame.getProduct() != nullptr ? frame.getProduct()->getPresetList() : nullptr)
    {
        const auto file = fixture.getFolder().getChildFile ("seed.xml");
        // A non-null result is taken as a saved file. The file is deleted either way.
        if (list->savePresetToFile (file) != nullptr)
            seeds.push_back (withFixedNames (bytesOf (file), fixture.getSampleFile()));
        file.deleteFile();
    }
    // Read straight from the source tree, with no check that the file exists.
    seeds.push_back (bytesOf (juce::File (QUELIX_SOURCE_DIR).getChildFile ("install/common/presets/init.xml")));
    return seeds;
}

std::vector<Bytes> languageSeeds()
{
    return {
        bytesOf (juce::File (QUELIX_SOURCE_DIR).getChildFile ("install/common").getChildFile (Translate::languageFileName)),
        "{\"general\": {\"info\": \"$product$ $version$\", \"13\": \"x\"}, \"PresetList\": {\"next\": \"\\u00e9\\n\"}, \"x\": [1, 2.5e3, true, null]}",
    };
}

// Settings as JUCE's properties file writes them, in each of its forms, holding a state.
std::vector<Bytes> settingsSeeds (ReaderFixture& fixture)
{
    // The first plain state is the one naming the sample; it is carried as base 64 under
    // filterState.
    const auto state = plainStateSeeds (fixture).front();
    const auto base64 = juce::MemoryBlock (state.data(), state.size()).toBase64Encoding();
    const juce::String audioSetup ("<DEVICESETUP deviceType=\"ALSA\" audioOutputDeviceName=\"default\" audioInputDeviceName=\"\" "
                                   "audioDeviceRate=\"44100.0\" audioDeviceBufferSize=\"512\"/>");

    std::vector<Bytes> seeds;
    const auto file = fixture.getFolder().getChildFile ("seed.settings");
    for (auto format : { juce::PropertiesFile::storeAsXML, juce::PropertiesFile::storeAsBinary, juce::PropertiesFile::storeAsCompressedBinary })
    {
        file.deleteFile();
        juce::PropertiesFile::Options options;
        options.storageFormat = format;
        // A negative delay means the file is written only on saveIfNeeded or save, never by a
        // timer.
        options.millisecondsBeforeSaving = -1;
        {
            // Scoped so the PropertiesFile is gone before its file is read back.
            juce::PropertiesFile settings (file, options);
            settings.setValue ("audioSetup", audioSetup);
            settings.setValue ("filterState", base64);
            settings.setValue ("shouldMuteInput", true);
            settings.saveIfNeeded();
        }
        seeds.push_back (bytesOf (file));
    }
    file.deleteFile();

    // The audio setup as an escaped value, as another writer may keep it.
    seeds.push_back ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"audioSetup\" val=\""
                     + audioSetup.replace ("<", "&lt;").replace ("\"", "&quot;").replace (">", "&gt;").toStdString()
                     + "\"/>\n  <VALUE name=\"filterState\" val=\"" + base64.toStdString() + "\"/>\n</PROPERTIES>\n");
    // Three seeds written by JUCE and the hand-made escaped one, four in all.
    return seeds;
}

std::vector<Bytes> xmlSeeds (ReaderFixture& fixture)
{
    auto seeds = plainStateSeeds (fixture);
    seeds.push_back (withFixedNames (stateText (fixture.getStartState()), fixture.getSampleFile()));
    // A hand-made document covering a declaration, comments, mixed quotes, entities, CRLF, CDATA,
    // a processing instruction, an empty element and trailing text.
    seeds.push_back ("<?xml version=\"1.0\"?><!-- c --><root a=\"1\" b='&amp;&#x41;'>\r\n<x>text</x><![CDATA[ y ]]><?pi z?><e/>t</root><!-- end -->");
    return seeds;
}
} // namespace

std::vector<Bytes> makeSeeds (Reader reader, ReaderFixture& fixture)
{
    switch (reader)
    {
        case Reader::sample: return sampleSeeds();
        case Reader::peakCache: return peakCacheSeeds (fixture);
        case Reader::state: return stateSeeds (fixture);
        case Reader::preset: return presetSeeds (fixture);
        case Reader::language: return languageSeeds();
        case Reader::settings: return settingsSeeds (fixture);
        case Reader::xml: return xmlSeeds (fixture);
    }
    // Reached only for a value outside the enum, which gives no seeds.
    return {};
}
} // namespace vesk::fuzz
