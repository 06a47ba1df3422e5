#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

// The readers of bytes from outside that the fuzz harness (tests/fuzz/harness) drives, and the one
// way each is fed an input: the harness feeds its mutated inputs through it, and the unit test of
// the kept cases feeds every input that ever crashed or hung a reader through it again.
namespace vesk::fuzz
{
enum class Reader
{
    sample,    // a sample file: its check, and the decoder reading every frame and a few seeks
    peakCache, // the peak cache beside a sample
    state,     // a host's state, restored into an instance, written back and played
    preset,    // a preset file chosen from the menu, applied, undone and redone
    language,  // the language file read into the text table
    settings,  // the stand-alone program's settings file, and the state it holds
    xml,       // text and binary blocks read by the one XML reader
};

struct ReaderInfo
{
    Reader reader;
    const char* name;      // as the harness's options and the cases' folders name it
    const char* extension; // of the files its inputs are kept in
};

const std::vector<ReaderInfo>& allReaders();
const ReaderInfo& infoOf (Reader reader);
std::optional<Reader> readerNamed (const juce::String& name);

// What a reader made of an input.
struct Outcome
{
    enum class Kind
    {
        accepted, // read, and what was read behaved (detail says what it was)
        refused,  // refused, detail saying why
        fault,    // read into something wrong (detail says what): a fault as a crash is
    };

    Kind kind = Kind::refused;
    juce::String detail;

    static Outcome accepted (const juce::String& what) { return { Kind::accepted, what }; }
    static Outcome refused (const juce::String& why) { return { Kind::refused, why }; }
    static Outcome fault (const juce::String& what) { return { Kind::fault, what }; }
};

// Where states and presets name the sample: this text, wherever it stands in an input, is
// replaced by the path of the fixture's sample as the input is fed (a binary state's length
// grown to match), so that inputs kept in files name the sample wherever the fixture lies.
constexpr const char* samplePathToken = "/@sample@.wav";

// A state may carry a sample of its own, its bytes right after the state's: a binary state that
// names this text is followed by them. As the input is fed they are written to a file of their
// own, the text replaced by its path, so that a sample the mutations made goes through the
// instrument's own load path (the state's restore, the engine's reads, the overview's scan).
constexpr const char* attachedSampleToken = "/@attached@.wav";

// Where the sample a state carries begins in the bytes, or npos when they carry none.
size_t attachedSampleAt (const std::string& bytes);

// What the readers read beside an input, in a folder of its own: the sample that states and
// presets name, the audio file a peak cache is made for (its content and time fixed, as the cache
// records them), and an instance of the plug-in, made when a reader first needs one. Lines the
// plug-in writes to the log go no further while it lives (the last one says why a file was
// refused). Used on the message thread.
class ReaderFixture
{
public:
    explicit ReaderFixture (const juce::File& folder);
    ~ReaderFixture();

    Outcome feed (Reader reader, const void* data, size_t size);

    const juce::File& getFolder() const { return folder; }
    juce::File getSampleFile() const { return folder.getChildFile ("sample.wav"); }
    juce::File getPeakAudioFile() const { return folder.getChildFile ("peaks.wav"); }
    int getPeakAudioChannels() const { return 2; }

    // The plug-in instance, prepared to play, in the state it had when it was made.
    juce::AudioProcessor& getInstance();
    // The state the instance had when it was made, with the sample loaded (in JUCE's binary form).
    const juce::MemoryBlock& getStartState();

private:
    // The bytes with the token (samplePathToken by default) replaced by the file's path (the
    // sample's by default); in a binary state the length in its header grows by what the text it
    // counts grew.
    juce::MemoryBlock withSamplePath (const void* data, size_t size, bool binaryState, const char* token = samplePathToken,
                                      const juce::File& file = {}) const;

    Outcome feedSample (const void* data, size_t size);
    Outcome feedPeakCache (const void* data, size_t size);
    Outcome feedState (const void* data, size_t size);
    Outcome feedPreset (const void* data, size_t size);
    Outcome feedLanguage (const void* data, size_t size);
    Outcome feedSettings (const void* data, size_t size);
    Outcome feedXml (const void* data, size_t size);

    // Restores the start state, so that what an input does never depends on the inputs before it.
    void resetInstance();
    // Waits for the scan of the overview of the sample the instance plays, which reads the sample
    // on a thread of its own, so that what it does belongs to the input that named the sample.
    void waitForOverview();
    // Renders a few blocks while controller 1 moves; a fault when a sample read is not finite.
    Outcome play();
    // The written state, read back; a fault when the plug-in wrote a state it would not read.
    Outcome writtenStateReadsBack();
    // The written state read back, then a few blocks played: the first fault, else accepted.
    Outcome writtenBackAndPlayed();
    juce::File freshFile (const juce::String& name);
    // The last line written to the log since the input began, or what was refused when none was.
    juce::String lastLogLine (const juce::String& otherwise);

    struct LastLine : juce::Logger
    {
        void logMessage (const juce::String& message) override;
        juce::String take();

        juce::CriticalSection lock;
        juce::String line;
    };

    juce::File folder;
    LastLine log;
    std::unique_ptr<juce::AudioProcessor> instance;
    juce::MemoryBlock startState;
    int filesMade = 0;
};
} // namespace vesk::fuzz
