#include "tests/fuzz/FuzzReaders.h"

#include "frame/PresetListBase.h"
#include "frame/Translate.h"
#include "frame/VeskFrame.h"
#include "framework/gui/AudioFormatManagerEx.h"
#include "framework/objects/Utf8Text.h"
#include "framework/objects/WholeXml.h"
#include "instrument/Quelix.h"
#include "instrument/files/ResourceManager.h"
#include "instrument/sample/AudioDataOverviewImage.h"
#include "instrument/sample/PeakCacheFile.h"
#include "instrument/sample/PeakScanner.h"
#include "instrument/sample/SampleFileReader.h"
#include "plugin/StandaloneSettings.h"
#include "tests/support/HostileAudio.h"
#include "tests/support/HostileXml.h"

#include <cmath>
#include <utility>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace vesk::fuzz
{
const std::vector<ReaderInfo>& allReaders()
{
    static const std::vector<ReaderInfo> readers {
        { Reader::sample, "sample", "wav" },
        { Reader::peakCache, "peakcache", "wpk" },
        { Reader::state, "state", "state" },
        { Reader::preset, "preset", "xml" },
        { Reader::language, "language", "json" },
        { Reader::settings, "settings", "settings" },
        { Reader::xml, "xml", "xml" },
    };
    return readers;
}

const ReaderInfo& infoOf (Reader reader)
{
    for (const auto& info : allReaders())
        if (info.reader == reader)
            return info;
    return allReaders().front();
}

std::optional<Reader> readerNamed (const juce::String& name)
{
    for (const auto& info : allReaders())
        if (name == info.name)
            return info.reader;
    return std::nullopt;
}

size_t attachedSampleAt (const std::string& bytes)
{
    // JUCE's binary state: its mark, the length of its text, the text and a zero byte.
    if (bytes.size() < 8 || bytes.compare (0, 4, "VC2!") != 0)
        return std::string::npos;
    const auto end = 8 + (size_t) juce::ByteOrder::littleEndianInt (bytes.data() + 4) + 1;
    if (end >= bytes.size() || bytes.find (attachedSampleToken, 8) >= end)
        return std::string::npos;
    return end;
}

namespace
{
// The peak cache's audio file records this time, as the cache made for it does.
const juce::Time peakAudioTime (1600000000000);

// Whether every sample is finite and within the bound SampleFileReader keeps float samples in.
bool isSound (const float* data, int n)
{
    for (int i = 0; i < n; ++i)
        if (! (std::abs (data[i]) <= SampleFileReader::maxSampleMagnitude))
            return false;
    return true;
}

bool isSound (const juce::AudioBuffer<float>& audio, int numFrames)
{
    for (int c = 0; c < audio.getNumChannels(); ++c)
        if (! isSound (audio.getReadPointer (c), numFrames))
            return false;
    return true;
}

// Reads every frame of the reader in blocks, as the loader does, up to where the decoder finds
// the data's end, and then a few blocks after seeks.
Outcome readEveryFrame (SampleFileReader& reader)
{
    constexpr int blockFrames = 4096;
    const auto numChannels = (int) reader.numChannels;
    const auto length = reader.lengthInSamples;
    juce::AudioBuffer<float> block (numChannels, blockFrames);

    const auto readAt = [&] (juce::int64 start, int n) -> juce::String {
        block.clear();
        reader.read (block.getArrayOfWritePointers(), numChannels, start, n);
        if (! isSound (block, n))
            return "a sample read at frame " + juce::String (start) + " is not finite or past the bound";
        return {};
    };

    juce::int64 frames = 0;
    while (frames < length && ! reader.hasReachedEndOfData())
    {
        const auto n = (int) juce::jmin ((juce::int64) blockFrames, length - frames);
        if (auto what = readAt (frames, n); what.isNotEmpty())
            return Outcome::fault (what);
        frames += n;
    }

    for (auto start : { length / 2, length / 3, length - 1, (juce::int64) 1 })
        if (auto what = readAt (juce::jmax ((juce::int64) 0, start), 1000); what.isNotEmpty())
            return Outcome::fault (what);

    return Outcome::accepted (juce::String (frames) + " of " + juce::String (length) + " frames of " + juce::String (numChannels)
                              + " channels read");
}

VeskFrame& frameOf (juce::AudioProcessor& instance)
{
    return dynamic_cast<VeskFrame&> (instance);
}

Quelix* productOf (juce::AudioProcessor& instance)
{
    return dynamic_cast<Quelix*> (frameOf (instance).getProduct());
}
} // namespace

void ReaderFixture::LastLine::logMessage (const juce::String& message)
{
    const juce::ScopedLock sl (lock);
    line = message;
}

juce::String ReaderFixture::LastLine::take()
{
    const juce::ScopedLock sl (lock);
    return std::exchange (line, {});
}

juce::String ReaderFixture::lastLogLine (const juce::String& otherwise)
{
    const auto line = log.take();
    return line.isNotEmpty() ? line : otherwise;
}

ReaderFixture::ReaderFixture (const juce::File& f)
    : folder (f)
{
    folder.createDirectory();
    juce::Logger::setCurrentLogger (&log);

    if (auto* formats = AudioFormatManagerEx::getInstance())
        formats->registerBasicFormatsOnce();

    hostile_audio::write (getSampleFile(), hostile_audio::wav (2, 4000, 16));
    hostile_audio::write (getPeakAudioFile(), hostile_audio::wav (getPeakAudioChannels(), 3000, 16));
    getPeakAudioFile().setLastModificationTime (peakAudioTime);
}

ReaderFixture::~ReaderFixture()
{
    instance.reset();
    juce::Logger::setCurrentLogger (nullptr);
}

juce::AudioProcessor& ReaderFixture::getInstance()
{
    if (instance == nullptr)
    {
        instance.reset (createPluginFilter());
        instance->prepareToPlay (44100.0, 512);

        // The sample loaded as a person loads it, with its digest (which its thread takes within
        // a few milliseconds; the limit only keeps a fault from holding the fixture for ever).
        if (auto* product = productOf (*instance))
        {
            auto& scratcher = product->getModule().getScratcher();
            scratcher.loadFile (getSampleFile());
            for (int i = 0; i < 6000 && scratcher.getPart().getMd5().isEmpty(); ++i)
                juce::Thread::sleep (5);
        }
        frameOf (*instance).getHistory().clear();
        instance->getStateInformation (startState);
    }
    return *instance;
}

const juce::MemoryBlock& ReaderFixture::getStartState()
{
    getInstance();
    return startState;
}

void ReaderFixture::resetInstance()
{
    auto& processor = getInstance();
    processor.setStateInformation (startState.getData(), (int) startState.getSize());
    frameOf (processor).getHistory().clear();
}

void ReaderFixture::waitForOverview()
{
    if (auto* product = productOf (getInstance()))
        if (auto* overview = product->getModule().getScratcher().getPart().getOverview())
            overview->waitForScan (-1);
}

juce::MemoryBlock ReaderFixture::withSamplePath (const void* data, size_t size, bool binaryState, const char* tokenText,
                                                const juce::File& file) const
{
    const std::string token (tokenText);
    const auto path = (file == juce::File() ? getSampleFile() : file).getFullPathName().toStdString();
    std::string bytes (static_cast<const char*> (data), size);

    // Where the length in a binary state's header counts to.
    const bool hasHeader = binaryState && bytes.size() >= 8 && bytes.compare (0, 4, "VC2!") == 0;
    const auto counted = hasHeader ? (juce::uint64) juce::ByteOrder::littleEndianInt (bytes.data() + 4) : 0;
    const auto countedEnd = 8 + counted;

    std::string out;
    out.reserve (bytes.size() + 256);
    size_t grown = 0;
    for (size_t at = 0; at < bytes.size();)
    {
        if (bytes.compare (at, token.size(), token) == 0)
        {
            out += path;
            if (at + token.size() <= countedEnd)
                grown += path.size() - token.size();
            at += token.size();
        }
        else
        {
            out += bytes[at++];
        }
    }

    if (hasHeader && grown > 0)
    {
        const auto length = (juce::uint32) (counted + grown);
        for (int b = 0; b < 4; ++b)
            out[(size_t) (4 + b)] = (char) (length >> (8 * b));
    }
    return { out.data(), out.size() };
}

juce::File ReaderFixture::freshFile (const juce::String& name)
{
    // A name never used before: a sample's check is kept by the file's path while the file's
    // size and time stay as they were, which two inputs written within one tick of the clock
    // may share.
    return folder.getChildFile (juce::File::createLegalFileName (juce::String (++filesMade) + "-" + name));
}

Outcome ReaderFixture::feed (Reader reader, const void* data, size_t size)
{
    // JUCE keeps every name it has read (property names of JSON, attribute names of XML) in one
    // pool for the process, sorted, and lets go of the ones no longer used only now and then (at
    // most every 30 seconds of a coarse clock of its own): each name read costs the more, the
    // more distinct names earlier inputs read (a language file of 9,000 keys took ten times as
    // long after twelve such files as alone). The pool is emptied of them before each input, so
    // that an input is read as in a process of its own.
    juce::StringPool::getGlobalPool().garbageCollect();

    switch (reader)
    {
        case Reader::sample: return feedSample (data, size);
        case Reader::peakCache: return feedPeakCache (data, size);
        case Reader::state: return feedState (data, size);
        case Reader::preset: return feedPreset (data, size);
        case Reader::language: return feedLanguage (data, size);
        case Reader::settings: return feedSettings (data, size);
        case Reader::xml: return feedXml (data, size);
    }
    return Outcome::fault ("no such reader");
}

//==============================================================================
Outcome ReaderFixture::feedSample (const void* data, size_t size)
{
    const auto file = freshFile ("input.wav");
    file.replaceWithData (data, size);

    Outcome outcome;
    if (const auto why = SampleFileReader::whyNotRead (file); why.isNotEmpty())
        outcome = Outcome::refused (why);
    else if (auto reader = SampleFileReader::open (file))
        outcome = readEveryFrame (*reader);
    else
        outcome = Outcome::fault ("the file was taken, and then refused when opened again");

    file.deleteFile();
    return outcome;
}

Outcome ReaderFixture::feedPeakCache (const void* data, size_t size)
{
    const PeakCacheFile cache (getPeakAudioFile());
    cache.getFile().replaceWithData (data, size);

    juce::AudioBuffer<float> peaks;
    const auto frames = cache.read (peaks, getPeakAudioChannels(), std::numeric_limits<juce::int64>::max());
    if (frames >= 0 && ! isSound (peaks, peaks.getNumSamples()))
        return Outcome::fault ("a peak read is not finite");

    // The other way of reading, into peaks of the audio's length, and the question whether a
    // cache may be written over it.
    juce::AudioBuffer<float> sized (getPeakAudioChannels(), (int) PeakScanner::getNumPeakFrames (3000));
    cache.read (sized);
    cache.mayWrite();

    if (frames < 0)
        return Outcome::refused ("it is not a peak cache of the audio file as it is");
    return Outcome::accepted ("the peaks of " + juce::String (frames) + " frames read");
}

//==============================================================================
Outcome ReaderFixture::writtenStateReadsBack()
{
    juce::MemoryBlock written;
    getInstance().getStateInformation (written);
    juce::String why;
    if (parseBinaryXml (written.getData(), written.getSize(), &why) == nullptr)
        return Outcome::fault ("the state the plug-in wrote back is refused: " + why);
    return Outcome::accepted ({});
}

Outcome ReaderFixture::play()
{
    auto& processor = getInstance();
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    for (int i = 0; i < 8; ++i)
    {
        midi.clear();
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, (i * 37) % 128), 0);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, (i * 91) % 128), 300);
        block.clear();
        processor.processBlock (block, midi);
        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < block.getNumSamples(); ++n)
                if (! std::isfinite (block.getSample (c, n)))
                    return Outcome::fault ("the instrument played a sample that is not finite");
    }
    return Outcome::accepted ({});
}

Outcome ReaderFixture::writtenBackAndPlayed()
{
    if (auto outcome = writtenStateReadsBack(); outcome.kind == Outcome::Kind::fault)
        return outcome;
    return play();
}

Outcome ReaderFixture::feedState (const void* data, size_t size)
{
    resetInstance();
    auto bytes = withSamplePath (data, size, true);

    // The sample the state carries, in a file of its own that the state names.
    juce::File attached;
    const std::string input (static_cast<const char*> (bytes.getData()), bytes.getSize());
    if (const auto at = attachedSampleAt (input); at != std::string::npos)
    {
        attached = freshFile ("attached.wav");
        attached.replaceWithData (input.data() + at, input.size() - at);
        bytes = withSamplePath (input.data(), at, true, attachedSampleToken, attached);
    }

    juce::String why;
    const auto parsed = parseBinaryXml (bytes.getData(), bytes.getSize(), &why);
    getInstance().setStateInformation (bytes.getData(), (int) juce::jmin (bytes.getSize(), (size_t) std::numeric_limits<int>::max()));

    auto outcome = writtenBackAndPlayed();
    waitForOverview();

    if (attached != juce::File())
    {
        // The sample's shared part goes with the last instance that named it, so that a long run
        // keeps none of them.
        resetInstance();
        if (auto* resources = ResourceManager::getInstanceWithoutCreating())
            resources->purge();
        PeakCacheFile (attached).getFile().deleteFile();
        attached.deleteFile();
    }

    if (outcome.kind == Outcome::Kind::fault)
        return outcome;
    if (parsed == nullptr)
        return Outcome::refused (why);
    return Outcome::accepted ("a state of <" + parsed->getTagName() + "> restored" + (attached != juce::File() ? ", with its sample" : ""));
}

Outcome ReaderFixture::feedPreset (const void* data, size_t size)
{
    resetInstance();
    auto& frame = frameOf (getInstance());
    auto* product = productOf (getInstance());
    if (product == nullptr || product->getPresetList() == nullptr)
        return Outcome::fault ("the instance has no preset list");

    const auto file = freshFile ("input.xml");
    const auto bytes = withSamplePath (data, size, false);
    file.replaceWithData (bytes.getData(), bytes.getSize());

    bool applied = false;
    juce::String why;
    product->getPresetList()->presetChosen (
        file, &frame.getHistory(), [&applied] (Preset* preset) { applied = preset != nullptr; },
        [&why] (const juce::File&, const juce::String& reason) { why = reason; });

    if (applied)
    {
        frame.getHistory().undo();
        frame.getHistory().redo();
    }
    file.deleteFile();

    if (auto outcome = writtenBackAndPlayed(); outcome.kind == Outcome::Kind::fault)
        return outcome;

    if (! applied)
        return Outcome::refused (why.isNotEmpty() ? why : juce::String ("no preset was applied, and nothing said why"));
    return Outcome::accepted ("the preset applied, undone and redone");
}

Outcome ReaderFixture::feedLanguage (const void* data, size_t size)
{
    const auto file = folder.getChildFile (Translate::languageFileName);
    file.replaceWithData (data, size);

    log.take();
    const bool read = Translate::getInstance()->loadLanguageFile (file);
    const auto why = lastLogLine ("the file was not read into the table");

    Translate::Variables variables;
    variables.set ("product", "Quelix");
    variables.set ("version", "$version$");
    const juce::String texts[] = { Translate::getText ("general", "info", variables), Translate::getText ("PresetList", "next"),
                                   Translate::getText ("general", 13), Translate::getText ({}, "x", variables) };
    juce::ignoreUnused (texts);
    // The table goes with the input, and its names with it (see feed).
    Translate::getInstance()->setTable ({});

    if (! read)
        return Outcome::refused (why);
    return Outcome::accepted ("the table read");
}

Outcome ReaderFixture::feedSettings (const void* data, size_t size)
{
    const auto settingsFolder = folder.getChildFile ("settings");
    settingsFolder.deleteRecursively();
    settingsFolder.createDirectory();
    const auto file = settingsFolder.getChildFile ("Quelix.settings");
    file.replaceWithData (data, size);

    log.take();
    auto settings = StandaloneSettings::open (file);
    if (! file.existsAsFile())
        return Outcome::refused (lastLogLine ("the settings were moved aside"));

    // What JUCE's stand-alone holder takes up of the values it is given: the saved state, restored
    // into the plug-in, and every value it asks for as XML.
    resetInstance();
    juce::MemoryBlock state;
    if (state.fromBase64Encoding (settings->getValue ("filterState")) && state.getSize() > 0)
        getInstance().setStateInformation (state.getData(), (int) state.getSize());
    for (const auto& name : settings->getAllProperties().getAllKeys())
        settings->getXmlValue (name);

    if (auto outcome = writtenStateReadsBack(); outcome.kind == Outcome::Kind::fault)
        return outcome;
    return Outcome::accepted (juce::String (settings->getAllProperties().size()) + " values read");
}

Outcome ReaderFixture::feedXml (const void* data, size_t size)
{
    // A host's block in JUCE's binary form, and the same bytes as text from a file and as a
    // string made of them without decoding.
    juce::String whyBinary;
    auto binary = parseBinaryXml (data, size, &whyBinary);

    juce::String text, whyText;
    std::unique_ptr<juce::XmlElement> parsed;
    if (decodeUtf8Text (data, size, text, &whyText))
        parsed = parseWholeXml (text, false, &whyText);

    const auto raw = hostile_xml::rawText ({ static_cast<const char*> (data), size });
    parseWholeXml (raw, true);
    parseWholeXml (raw, false);

    for (auto* tree : { binary.get(), parsed.get() })
    {
        if (tree == nullptr)
            continue;
        dropTextBesideElements (*tree);
        juce::XmlElement copy (*tree);
        copy.toString (juce::XmlElement::TextFormat().singleLine());
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (copy, block);
        if (parseBinaryXml (block.getData(), block.getSize()) == nullptr)
            return Outcome::fault ("a tree read, written in JUCE's binary form, is refused");
    }

    if (binary == nullptr && parsed == nullptr)
        return Outcome::refused (whyText.isNotEmpty() ? whyText : whyBinary);
    return Outcome::accepted ("read");
}
} // namespace vesk::fuzz
