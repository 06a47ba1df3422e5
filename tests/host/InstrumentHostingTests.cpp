#include "FormatObjects.h"
#include "HostedPlugin.h"
#include "HostedState.h"
#include "InstrumentSignals.h"
#include "tests/support/StderrCatcher.h"

#include "tests/support/HostileXml.h"

#include <pluginterfaces/vst2.x/aeffectx.h>

#include <cstring>
#include <deque>
#include <map>

namespace
{
using namespace instrument_signals;

// The engine's elements of a saved state (the preset's and the product's), as text.
juce::String engineText (const juce::MemoryBlock& saved)
{
    auto state = hosted_state::instrumentState (saved);
    if (state == nullptr)
        return "no instrument state";
    juce::String text;
    for (auto* engine : hosted_state::engineElements (*state))
        text << engine->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()) << "\n";
    return text;
}

// The sample's path and digest in each of the engine's elements of a saved state.
juce::String sampleNames (const juce::MemoryBlock& saved)
{
    juce::String result;
    if (auto state = hosted_state::instrumentState (saved))
        for (auto* engine : hosted_state::engineElements (*state))
            if (auto* loop = engine->getChildByName ("audioloop"))
                if (auto* client = loop->getChildByName ("audiodataclient"))
                    result << client->getStringAttribute ("path") << " " << client->getStringAttribute ("md5") << "\n";
    return result;
}
} // namespace

class InstrumentHosting : public testing::TestWithParam<HostedFormat>
{
protected:
    void SetUp() override
    {
        host = std::make_unique<HostedPlugin> (GetParam());
        ASSERT_TRUE (host->found()) << GetParam().path;

        folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("quelix-hosting-" + juce::Uuid().toString());
        ASSERT_TRUE (folder.createDirectory());

        sampleFile = folder.getChildFile ("scratch.wav");
        sample = makeSample (66150);
        writeWav (sampleFile, sample);

        auto fresh = host->createInstance();
        ASSERT_NE (fresh, nullptr) << host->lastError;
        fresh->getStateInformation (freshState);
        ASSERT_NE (hosted_state::instrumentState (freshState), nullptr);
    }

    void TearDown() override { folder.deleteRecursively(); }

    hosted_state::EngineSettings engineFor (const juce::File& file) const
    {
        return { file, md5Of (file), startPosition, timeSeconds, speed };
    }

    ReferenceScratcher::Settings referenceAt (double rate) const { return { startPosition, timeSeconds, speed, rate }; }

    // A fresh instance's state with the engine set up as given; edit may change more.
    juce::MemoryBlock stateWith (const hosted_state::EngineSettings& engine,
                                 const std::function<void (juce::XmlElement&)>& edit = nullptr) const
    {
        auto xml = hosted_state::instrumentState (freshState);
        hosted_state::setEngine (*xml, engine);
        if (edit)
            edit (*xml);
        return hosted_state::withInstrumentState (freshState, *xml);
    }

    std::unique_ptr<juce::AudioPluginInstance> instanceWith (const juce::MemoryBlock& state, double rate = 44100.0)
    {
        auto instance = host->createInstance (rate, 512);
        if (instance != nullptr)
        {
            instance->setStateInformation (state.getData(), (int) state.getSize());
            instance->prepareToPlay (rate, 512);
        }
        return instance;
    }

    // Exactly representable, so the state's text reads back as the same numbers; the speed
    // differs from the default so that a restore that ignored it would show.
    const double startPosition = 0.375;
    const double timeSeconds = 0.25;
    const double speed = 0.9921875;

    std::unique_ptr<HostedPlugin> host;
    juce::File folder, sampleFile;
    Sample sample;
    juce::MemoryBlock freshState;
};

TEST_P (InstrumentHosting, RestoredSamplePlaysLikeTheReferenceUnderAControllerSweep)
{
    struct Case
    {
        double rate;
        bool restoreBeforePrepare;
        bool mono;
    };
    // At 96 kHz the low-pass sits far from where a band starts out: the filters must still begin
    // at the host rate's settings.
    const Case cases[] = { { 44100.0, true, false }, { 48000.0, false, false }, { 96000.0, true, false }, { 44100.0, false, true } };

    const Sample mono { sample.front() };
    const auto monoFile = folder.getChildFile ("mono.wav");
    writeWav (monoFile, mono);

    const auto steps = controllerSweep();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rate).toStdString() + (c.restoreBeforePrepare ? " Hz, restored before prepare" : " Hz, restored after prepare")
                      + (c.mono ? ", mono" : ", stereo"));
        const auto state = stateWith (engineFor (c.mono ? monoFile : sampleFile));
        auto instance = host->createInstance (c.rate, 512);
        ASSERT_NE (instance, nullptr) << host->lastError;
        if (c.restoreBeforePrepare)
            instance->setStateInformation (state.getData(), (int) state.getSize());
        instance->prepareToPlay (c.rate, 512);
        if (! c.restoreBeforePrepare)
            instance->setStateInformation (state.getData(), (int) state.getSize());

        const auto expected = renderReference (c.mono ? mono : sample, referenceAt (c.rate), steps);
        ASSERT_GT (peak (expected), 0.05f);
        expectSameOutput (render (*instance, steps), expected, 1.0e-4f);

        // Saving again names the same sample with the same engine settings.
        EXPECT_EQ (engineText (saveOf (*instance)), engineText (state));
    }
}

// A host that saves an untouched session gets back what it saved, with or without a sample:
// restore adopts every id the state carries.
TEST_P (InstrumentHosting, UneditedRestoreSavesTheSameBytes)
{
    for (const auto& state : { freshState, stateWith (engineFor (sampleFile)) })
    {
        auto first = instanceWith (state);
        ASSERT_NE (first, nullptr) << host->lastError;
        const auto saved = saveOf (*first);

        auto second = instanceWith (saved);
        ASSERT_NE (second, nullptr) << host->lastError;
        const auto savedAgain = saveOf (*second);
        EXPECT_TRUE (savedAgain == saved) << engineText (savedAgain) << "\nsaved:\n" << engineText (saved);
        EXPECT_EQ (sampleNames (saved).contains (sampleFile.getFullPathName()), state != freshState);
    }
    // The fresh instance's own state comes back as it was.
    EXPECT_TRUE (saveOf (*instanceWith (freshState)) == freshState);
}

// Instances in one process share the audio data part of a file while the file is as the part
// read it. When the file is replaced by a longer one between two restores, the second instance
// reads it anew and places its window by the new length; so does an instance restored after the
// others are gone.
TEST_P (InstrumentHosting, InstancesShareTheLoadedSample)
{
    const auto state = stateWith (engineFor (sampleFile));
    const auto steps = controllerSweep();

    auto first = instanceWith (state);
    ASSERT_NE (first, nullptr) << host->lastError;
    const auto firstOutput = render (*first, steps);
    expectSameOutput (firstOutput, renderReference (sample, referenceAt (44100.0), steps), 1.0e-4f);

    // The same frames followed by as many others: the window around the start marker moves
    // only if the new length is read.
    auto longer = sample;
    const auto tail = makeSample ((int) sample.front().size(), 3);
    for (size_t ch = 0; ch < longer.size(); ++ch)
        longer[ch].insert (longer[ch].end(), tail[ch].begin(), tail[ch].end());
    writeWav (sampleFile, longer);

    {
        auto second = instanceWith (state);
        ASSERT_NE (second, nullptr) << host->lastError;
        expectSameOutput (render (*second, steps), renderReference (longer, referenceAt (44100.0), steps), 1.0e-4f);
    }

    first.reset();
    auto later = instanceWith (state);
    ASSERT_NE (later, nullptr) << host->lastError;
    const auto laterOutput = render (*later, steps);
    expectSameOutput (laterOutput, renderReference (longer, referenceAt (44100.0), steps), 1.0e-4f);
    EXPECT_NE (laterOutput.first, firstOutput.first);
}

TEST_P (InstrumentHosting, MissingSampleKeepsItsNameAndPlaysSilence)
{
    const auto gone = folder.getChildFile ("gone.wav");
    const hosted_state::EngineSettings engine { gone, "0123456789abcdef0123456789abcdef", startPosition, timeSeconds, speed };
    auto instance = instanceWith (stateWith (engine));
    ASSERT_NE (instance, nullptr) << host->lastError;

    const auto out = render (*instance, controllerSweep());
    EXPECT_EQ (peak (out), 0.0f);

    // Both copies of the engine in the state still name the file and its digest.
    const auto expected = gone.getFullPathName() + " " + engine.md5 + "\n";
    EXPECT_EQ (sampleNames (saveOf (*instance)), expected + expected);
}

// A sample holding NaN and infinite values plays finite sound. Once a clean state is restored
// and the host prepares again, or resets, nothing of it remains: the instance plays exactly what
// an instance that only ever had the clean sample plays under the same controller moves.
TEST_P (InstrumentHosting, NonFiniteSamplePlaysFiniteAndLeavesNoTrace)
{
    auto damaged = sample;
    for (size_t i = 0; i < damaged.front().size(); i += 101)
    {
        damaged[0][i] = std::numeric_limits<float>::quiet_NaN();
        damaged[1][i] = (i / 101) % 2 == 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    }
    const auto damagedFile = folder.getChildFile ("damaged.wav");
    writeWav (damagedFile, damaged);

    const auto clean = stateWith (engineFor (sampleFile));
    auto used = instanceWith (stateWith (engineFor (damagedFile)));
    auto reference = instanceWith (clean);
    ASSERT_NE (used, nullptr) << host->lastError;
    ASSERT_NE (reference, nullptr) << host->lastError;

    const auto steps = controllerSweep();
    const auto out = render (*used, steps);
    for (auto* channel : { &out.first, &out.second })
        for (size_t i = 0; i < channel->size(); ++i)
            ASSERT_TRUE (std::isfinite ((*channel)[i])) << "frame " << i;
    EXPECT_GT (peak (out), 0.01f);
    render (*reference, steps);

    used->setStateInformation (clean.getData(), (int) clean.getSize());
    const std::pair<const char*, std::function<void (juce::AudioPluginInstance&)>> restarts[] = {
        { "release and prepare", [] (juce::AudioPluginInstance& p) { p.releaseResources(); p.prepareToPlay (44100.0, 512); } },
        { "reset", [] (juce::AudioPluginInstance& p) { p.reset(); } },
    };
    for (const auto& [name, restart] : restarts)
    {
        SCOPED_TRACE (name);
        restart (*used);
        restart (*reference);
        const auto expected = render (*reference, steps);
        ASSERT_GT (peak (expected), 0.01f);
        const auto actual = render (*used, steps);
        EXPECT_EQ (actual.first, expected.first);
        EXPECT_EQ (actual.second, expected.second);
    }
}

// Blobs that are not a state of this plug-in, handed to an instance playing a sample: neither
// what it saves nor what it plays changes. The plug-in's own part of a valid state is also
// handed over damaged inside the format's wrapping, so that the plug-in itself must reject it.
TEST_P (InstrumentHosting, BrokenStatesChangeNothing)
{
    const auto state = stateWith (engineFor (sampleFile));
    // A different valid state, so that any part of it that got through would show.
    const auto other = stateWith ({ sampleFile, md5Of (sampleFile), 0.8, 0.5, 0.5 }, [] (juce::XmlElement& xml) {
        xml.setAttribute ("bypassed", 1);
        xml.setAttribute ("guiw", 640);
    });
    const auto otherBlock = hosted_state::pluginBlock (other);
    ASSERT_GT (otherBlock.getSize(), 100u);

    juce::Random random (20260101);
    auto randomBytes = [&] (size_t size) {
        juce::MemoryBlock m (size);
        random.fillBitsRandomly (m.getData(), m.getSize());
        return m;
    };
    auto head = [] (const juce::MemoryBlock& m, size_t size) { return juce::MemoryBlock (m.getData(), size); };
    auto wrapped = [&] (const juce::MemoryBlock& inner) { return hosted_state::rewrap (freshState, inner); };

    // A binary XML header announcing less text than follows: the text is cut short there.
    juce::MemoryBlock shortened (otherBlock);
    const juce::uint32 shorter = juce::ByteOrder::swapIfBigEndian ((juce::uint32) 100);
    shortened.copyFrom (&shorter, 4, 4);

    // The VST3 wrapper's private data at the end of a state, its size claiming more than the
    // whole state.
    juce::MemoryOutputStream oversized;
    oversized << randomBytes (100);
    oversized.writeInt64 (0);
    oversized.writeInt64 (1 << 20);
    oversized << "JUCEPrivateData";

    juce::MemoryBlock foreign;
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("Other"), foreign);

    // A cut just inside the first closing tag of the text, which JUCE's XML reader would take
    // for the end of every open element.
    const auto firstClosingTag = juce::String::fromUTF8 (static_cast<const char*> (otherBlock.getData()) + 8,
                                                         (int) otherBlock.getSize() - 9).indexOf ("</");
    ASSERT_GT (firstClosingTag, 0);

    // The other state's text made hostile for JUCE's XML reader, which would overflow its stack
    // on either: 30,000 elements nested inside the root, or a DTD whose entity names itself.
    const auto otherText = juce::String::fromUTF8 (static_cast<const char*> (otherBlock.getData()) + 8,
                                                   (int) otherBlock.getSize() - 9);
    const auto rootEnd = otherText.indexOf (otherText.indexOf ("<Quelix"), ">") + 1;
    ASSERT_GT (rootEnd, 0);
    const auto deep = juce::String::repeatedString ("<a>", 30000) + juce::String::repeatedString ("</a>", 30000);
    const auto selfReferencing = "<!DOCTYPE Quelix [<!ENTITY e \"&e;&e;\">]>"
                               + otherText.fromFirstOccurrenceOf ("<Quelix", true, false).replaceFirstOccurrenceOf ("<Quelix", "<Quelix note=\"&e;\"");
    using hostile_xml::binaryXml;

    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "empty", {} },
        { "1 random byte", randomBytes (1) },
        { "64 random bytes", randomBytes (64) },
        { "4096 random bytes", randomBytes (4096) },
        { "first 8 bytes", head (other, 8) },
        { "first 200 bytes", head (other, 200) },
        { "first half", head (other, other.getSize() / 2) },
        { "first three quarters", head (other, other.getSize() * 3 / 4) },
        { "wrapped: nothing", wrapped ({}) },
        { "wrapped: 3 random bytes", wrapped (randomBytes (3)) },
        { "wrapped: 2000 random bytes", wrapped (randomBytes (2000)) },
        { "wrapped: binary XML header only", wrapped (head (otherBlock, 8)) },
        { "wrapped: first half", wrapped (head (otherBlock, otherBlock.getSize() / 2)) },
        { "wrapped: cut inside the first closing tag", wrapped (head (otherBlock, (size_t) firstClosingTag + 8 + 3)) },
        { "wrapped: cut inside the last closing tag", wrapped (head (otherBlock, otherBlock.getSize() - 4)) },
        { "wrapped: header announcing 100 bytes", wrapped (shortened) },
        { "wrapped: another element", wrapped (foreign) },
        { "wrapped: 30,000 nested elements", wrapped (binaryXml (otherText.substring (0, rootEnd) + deep + otherText.substring (rootEnd))) },
        { "wrapped: self-referencing entity", wrapped (binaryXml (selfReferencing)) },
        { "wrapped: private data larger than the state", hosted_state::rewrap (freshState, oversized.getMemoryBlock(), false) },
    };

    // The twin gets the same state and blocks but none of the broken blobs: the two must play
    // alike throughout.
    auto instance = instanceWith (state);
    auto twin = instanceWith (state);
    ASSERT_NE (instance, nullptr) << host->lastError;
    ASSERT_NE (twin, nullptr) << host->lastError;

    const auto instrumentBefore = hosted_state::instrumentState (saveOf (*instance));
    ASSERT_NE (instrumentBefore, nullptr);

    const auto steps = controllerSweep();
    size_t at = 0;
    auto nextSteps = [&] {
        std::vector<Step> some (steps.begin() + (long) at, steps.begin() + (long) (at + 10));
        at = (at + 10) % (steps.size() - 10);
        return some;
    };

    float loudest = 0.0f;
    for (const auto& [name, blob] : cases)
    {
        SCOPED_TRACE (name);
        instance->setStateInformation (blob.getData(), (int) blob.getSize());

        const auto instrumentAfter = hosted_state::instrumentState (saveOf (*instance));
        ASSERT_NE (instrumentAfter, nullptr);
        EXPECT_EQ (instrumentAfter->toString(), instrumentBefore->toString());

        const auto some = nextSteps();
        const auto played = render (*instance, some);
        const auto expected = render (*twin, some);
        EXPECT_EQ (played.first, expected.first);
        EXPECT_EQ (played.second, expected.second);
        loudest = std::max (loudest, peak (expected));
    }
    EXPECT_GT (loudest, 0.05f);
}

// States made to crash JUCE's XML reader, each refused with one log line saying why and changing
// nothing (had any part got through, the editor size and bypass flag in it would show):
// - states whose XML took it past the plug-in's earlier guard into unbounded recursion (a closing
//   tag holding a quote; "<!-->" opening a comment of stray closing tags), 300 and 30,000 levels;
// - states whose comment after the root holds lead bytes without their continuation bytes, on
//   which it steps three bytes too far each: 100,000 of them crashed both formats, 10 read past
//   the end of the state.
TEST_P (InstrumentHosting, HostileXmlStatesAreRefusedWithTheirLogLine)
{
    auto instance = instanceWith (stateWith (engineFor (sampleFile)));
    ASSERT_NE (instance, nullptr) << host->lastError;
    const auto before = hosted_state::instrumentState (saveOf (*instance));
    ASSERT_NE (before, nullptr);

    const std::string root ("<Quelix guiw=\"640\" bypassed=\"1\">");
    std::vector<std::tuple<juce::String, std::string, juce::String>> cases;
    for (const auto& trick : hostile_xml::tricks())
        cases.emplace_back (trick.name, root + trick.inner.toStdString() + "</Quelix>", trick.reason);
    for (int groups : { 100000, 10 })
        cases.emplace_back (juce::String (groups) + " lead bytes in a comment after the root",
                            root + "</Quelix>" + hostile_xml::leadBytesInComment (groups),
                            "it is not UTF-8 text: a malformed sequence at byte " + juce::String (root.size() + 13));

    for (const auto& [name, text, reason] : cases)
    {
        SCOPED_TRACE (name);
        const auto blob = hosted_state::rewrap (freshState, hostile_xml::binaryXml (text));
        ASSERT_GT (blob.getSize(), 0u);

        juce::String log;
        {
            StderrCatcher stderrCatcher;
            instance->setStateInformation (blob.getData(), (int) blob.getSize());
            log = stderrCatcher.text();
        }
        const juce::String line ("Quelix: the host's state was ignored: ");
        EXPECT_TRUE (log.contains (line) && log.contains (reason)) << log;
        EXPECT_EQ (log.indexOf (line), log.lastIndexOf (line)) << log;

        const auto after = hosted_state::instrumentState (saveOf (*instance));
        ASSERT_NE (after, nullptr);
        EXPECT_EQ (after->toString(), before->toString());
    }
}

// Bypassed by the host (the format's bypass parameter) or by a state that says "bypassed", the
// instrument is silent; unbypassed, the same state plays.
TEST_P (InstrumentHosting, BypassSilences)
{
    const auto state = stateWith (engineFor (sampleFile));
    const auto bypassedState = stateWith (engineFor (sampleFile), [] (juce::XmlElement& xml) { xml.setAttribute ("bypassed", 1); });
    const auto steps = controllerSweep();

    auto playing = instanceWith (state);
    ASSERT_NE (playing, nullptr) << host->lastError;
    EXPECT_GT (peak (render (*playing, steps)), 0.05f);

    auto byHost = instanceWith (state);
    ASSERT_NE (byHost, nullptr) << host->lastError;
    auto* bypass = byHost->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    bypass->setValue (1.0f);
    EXPECT_EQ (peak (render (*byHost, steps)), 0.0f);
    bypass->setValue (0.0f);
    EXPECT_GT (peak (render (*byHost, steps)), 0.05f);

    auto byState = instanceWith (bypassedState);
    ASSERT_NE (byState, nullptr) << host->lastError;
    EXPECT_EQ (peak (render (*byState, steps)), 0.0f);
    auto xml = hosted_state::instrumentState (saveOf (*byState));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getIntAttribute ("bypassed"), 1);
}

namespace
{
// Steps for the reference from controller changes at frames (frame -> value) over `frames` frames:
// one from each change to the next; before the first, the controller stays where it is.
std::vector<Step> stepsOfChanges (const std::map<int, int>& changes, int frames)
{
    std::vector<Step> steps;
    if (changes.empty() || changes.begin()->first > 0)
        steps.push_back ({ changes.empty() ? frames : changes.begin()->first, -1 });
    for (auto it = changes.begin(); it != changes.end(); ++it)
    {
        const auto next = std::next (it);
        steps.push_back ({ (next == changes.end() ? frames : next->first) - it->first, it->second });
    }
    return steps;
}

struct Vst2Effect : juce::ExtensionsVisitor
{
    explicit Vst2Effect (juce::AudioPluginInstance& instance) { instance.getExtensions (*this); }
    void visitVSTClient (const VSTClient& client) override { effect = static_cast<AEffect*> (client.getAEffectPtr()); }
    AEffect* effect = nullptr;
};

// A host's event lists for one block: controller 1 messages (a value of -1 is a SysEx message)
// at their frames, each list handed over by a call of its own, as it stands.
struct BlockEvent
{
    int frame, value;
};

struct Vst2EventLists
{
    explicit Vst2EventLists (const std::vector<std::vector<BlockEvent>>& lists)
    {
        for (const auto& list : lists)
        {
            auto& storage = headers.emplace_back (sizeof (VstEvents) + list.size() * sizeof (VstEvent*));
            auto* events = reinterpret_cast<VstEvents*> (storage.data());
            events->numEvents = (int) list.size();
            for (size_t i = 0; i < list.size(); ++i)
            {
                if (list[i].value < 0)
                {
                    auto& e = sysex.emplace_back();
                    e.type = kVstSysExType;
                    e.byteSize = (int) sizeof (VstMidiSysexEvent);
                    e.deltaFrames = list[i].frame;
                    e.dumpBytes = 4;
                    e.sysexDump = const_cast<char*> ("\xf0\x7d\x01\xf7");
                    events->events[i] = reinterpret_cast<VstEvent*> (&e);
                    continue;
                }
                auto& e = midi.emplace_back();
                e.type = kVstMidiType;
                e.byteSize = (int) sizeof (VstMidiEvent);
                e.deltaFrames = list[i].frame;
                e.midiData[0] = (unsigned char) 0xb3;
                e.midiData[1] = 1;
                e.midiData[2] = (unsigned char) list[i].value;
                events->events[i] = reinterpret_cast<VstEvent*> (&e);
            }
        }
    }

    std::deque<std::vector<char>> headers;
    std::deque<VstMidiEvent> midi;
    std::deque<VstMidiSysexEvent> sysex;
};
} // namespace

// The VST2 wrapper hands a block's events to the instrument each at its frame, in whatever order
// and in however many lists the host sends them: a block of 4,096 frames plays as the reference
// plays the same controller changes, the changes at one frame in the order the host sent them.
TEST_P (InstrumentHosting, Vst2EventsReachTheInstrumentAtTheirFramesInAnyOrder)
{
    if (juce::String (GetParam().name) != "VST2")
        GTEST_SKIP() << "VST2's event lists";

    constexpr int blockFrames = 4096;
    struct Case
    {
        const char* what;
        std::vector<std::vector<BlockEvent>> lists;
    };
    const Case cases[] = {
        { "in order", { { { 0, 10 }, { 100, 40 }, { 700, 90 }, { 701, 127 }, { 2048, 0 }, { 4095, 64 } } } },
        { "out of order", { { { 2048, 0 }, { 0, 10 }, { 701, 127 }, { 100, 40 }, { 4095, 64 }, { 700, 90 } } } },
        { "in two lists", { { { 0, 10 }, { 100, 40 }, { 700, 90 } }, { { 701, 127 }, { 2048, 0 }, { 4095, 64 } } } },
        { "a second list reaching back", { { { 0, 10 }, { 701, 127 }, { 4095, 64 } }, { { 100, 40 }, { 700, 90 }, { 2048, 0 } } } },
        { "several at one frame", { { { 100, 99 }, { 100, 40 }, { 700, 90 }, { 100, 3 }, { 2048, 0 }, { 2048, 70 } }, { { 700, 20 } } } },
        { "with SysEx", { { { 0, 10 }, { 50, -1 }, { 100, 40 }, { 100, -1 }, { 700, 90 } }, { { 30, -1 }, { 2048, 0 } } } },
    };

    const auto state = stateWith (engineFor (sampleFile));
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto instance = host->createInstance (44100.0, blockFrames);
        ASSERT_NE (instance, nullptr) << host->lastError;
        instance->setStateInformation (state.getData(), (int) state.getSize());
        instance->prepareToPlay (44100.0, blockFrames);
        auto* effect = Vst2Effect (*instance).effect;
        ASSERT_NE (effect, nullptr);

        Vst2EventLists lists (c.lists);
        for (auto& list : lists.headers)
            effect->dispatcher (effect, effProcessEvents, 0, 0, list.data(), 0.0f);
        std::vector<float> first (blockFrames), second (blockFrames), silence (blockFrames);
        float* outputs[] = { first.data(), second.data() };
        float* inputs[] = { silence.data(), silence.data() };
        effect->processReplacing (effect, inputs, outputs, blockFrames);
        const Output played { first, second };

        // The reference: a step from each frame that has a change, to the value sent last there.
        // Out of order within a list or across lists, changes at one frame keep the hosts' order.
        std::map<int, int> changes;
        for (const auto& list : c.lists)
            for (const auto& e : list)
                if (e.value >= 0)
                    changes[e.frame] = e.value;
        const auto expected = renderReference (sample, referenceAt (44100.0), stepsOfChanges (changes, blockFrames));
        ASSERT_GT (peak (expected), 0.05f);
        expectSameOutput (played, expected, 1.0e-4f);
    }
}

namespace
{
// One host block of a given length with controller 1 changes at frames within it.
struct ChangedBlock
{
    int frames;
    std::vector<BlockEvent> changes;
};

// A VST3 host's event list for one block: controller 1 messages at their frames, as legacy MIDI
// controller events. It lives on the stack for the call it is handed to.
class Vst3ControllerEvents : public Steinberg::Vst::IEventList
{
public:
    explicit Vst3ControllerEvents (const std::vector<BlockEvent>& changes)
    {
        for (const auto& change : changes)
        {
            Steinberg::Vst::Event e {};
            e.sampleOffset = change.frame;
            e.type = Steinberg::Vst::Event::kLegacyMIDICCOutEvent;
            e.midiCCOut.controlNumber = 1;
            e.midiCCOut.value = (Steinberg::int8) change.value;
            events.push_back (e);
        }
    }

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** object) override
    {
        if (std::memcmp (iid, Steinberg::Vst::IEventList::iid, sizeof (Steinberg::TUID)) == 0
            || std::memcmp (iid, Steinberg::FUnknown::iid, sizeof (Steinberg::TUID)) == 0)
        {
            *object = this;
            return Steinberg::kResultOk;
        }
        *object = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    Steinberg::int32 PLUGIN_API getEventCount() override { return (Steinberg::int32) events.size(); }
    Steinberg::tresult PLUGIN_API getEvent (Steinberg::int32 index, Steinberg::Vst::Event& e) override
    {
        if (index < 0 || (size_t) index >= events.size())
            return Steinberg::kResultFalse;
        e = events[(size_t) index];
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API addEvent (Steinberg::Vst::Event&) override { return Steinberg::kResultFalse; }

private:
    std::vector<Steinberg::Vst::Event> events;
};

// The VST3 component's own process call, as a host of the tests' own makes it: one output bus
// with every channel of the buffer, and controller 1 changes at their frames. Null for VST2.
class Vst3Processor
{
public:
    explicit Vst3Processor (juce::AudioPluginInstance& instance)
    {
        if (auto* component = FormatObjects (instance).component)
            component->queryInterface (Steinberg::Vst::IAudioProcessor::iid, (void**) &processor);
    }
    ~Vst3Processor()
    {
        if (processor != nullptr)
            processor->release();
    }

    explicit operator bool() const { return processor != nullptr; }

    void process (juce::AudioBuffer<float>& buffer, const std::vector<BlockEvent>& changes)
    {
        std::vector<float*> channels;
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            channels.push_back (buffer.getWritePointer (c));
        Steinberg::Vst::AudioBusBuffers bus {};
        bus.numChannels = buffer.getNumChannels();
        bus.channelBuffers32 = channels.data();
        Vst3ControllerEvents events (changes);
        Steinberg::Vst::ProcessData data;
        data.processMode = Steinberg::Vst::kRealtime;
        data.symbolicSampleSize = Steinberg::Vst::kSample32;
        data.numSamples = buffer.getNumSamples();
        data.numOutputs = 1;
        data.outputs = &bus;
        data.inputEvents = &events;
        processor->process (data);
    }

private:
    Steinberg::Vst::IAudioProcessor* processor = nullptr;
};

// Plays the blocks through the format's own process call, each block in one call and its
// changes at their frames: VST2 through JUCE's host, which hands over the host's buffer and
// events as they are; VST3 through the component's process call (JUCE's VST3 host also sends the
// whole block, but moves every controller to its first frame).
Output renderChangedBlocks (juce::AudioPluginInstance& instance, const std::vector<ChangedBlock>& blocks)
{
    Vst3Processor vst3 (instance);
    Output out;
    for (const auto& block : blocks)
    {
        juce::AudioBuffer<float> buffer (2, block.frames);
        buffer.clear();
        if (vst3)
        {
            vst3.process (buffer, block.changes);
        }
        else
        {
            juce::MidiBuffer midi;
            for (const auto& change : block.changes)
                midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, change.value), change.frame);
            instance.processBlock (buffer, midi);
        }
        out.first.insert (out.first.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + block.frames);
        out.second.insert (out.second.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + block.frames);
    }
    return out;
}
} // namespace

// A host may send blocks longer than the size it prepared (the VST3 rules forbid it; hosts with
// that fault exist). Prepared for 512 frames, blocks of 1 to 2,048 frames with controller
// changes on either side of every 512-frame boundary play whole and continuous, as the reference
// plays the same changes with no blocks at all. Run under AddressSanitizer, nothing is written
// outside any storage.
TEST_P (InstrumentHosting, BlocksLongerThanPreparedPlayWholeAndContinuous)
{
    const std::vector<ChangedBlock> blocks = {
        { 2048, { { 0, 10 }, { 100, 40 }, { 511, 70 }, { 512, 90 }, { 1500, 127 }, { 2047, 0 } } },
        { 1, { { 0, 64 } } },
        { 513, { { 0, 20 }, { 512, 100 } } },
        { 1536, { { 1023, 30 }, { 1024, 80 } } },
        { 37, {} },
        { 2047, { { 600, 5 }, { 1800, 110 } } },
        { 512, { { 0, 60 } } },
        { 1025, { { 1024, 90 } } },
    };

    std::map<int, int> changes;
    int frames = 0;
    for (const auto& block : blocks)
    {
        for (const auto& change : block.changes)
            changes[frames + change.frame] = change.value;
        frames += block.frames;
    }

    auto instance = instanceWith (stateWith (engineFor (sampleFile)));
    ASSERT_NE (instance, nullptr) << host->lastError;
    const auto expected = renderReference (sample, referenceAt (44100.0), stepsOfChanges (changes, frames));
    ASSERT_GT (peak (expected), 0.05f);
    expectSameOutput (renderChangedBlocks (*instance, blocks), expected, 1.0e-4f);
}

// A VST3 host that hands over an output bus of three channels, where the instrument has a stereo
// one, hears silence, in a block within the prepared size as in one four times longer; nothing is
// written outside the host's channels.
TEST_P (InstrumentHosting, Vst3BusOfAnotherLayoutIsAnsweredWithSilence)
{
    if (juce::String (GetParam().name) != "VST3")
        GTEST_SKIP() << "VST3's buses";

    auto instance = instanceWith (stateWith (engineFor (sampleFile)));
    ASSERT_NE (instance, nullptr) << host->lastError;
    Vst3Processor vst3 (*instance);
    ASSERT_TRUE (vst3);
    for (const int frames : { 512, 4 * 512 })
    {
        SCOPED_TRACE (frames);
        juce::AudioBuffer<float> buffer (3, frames);
        for (int c = 0; c < 3; ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 0.5f, frames);
        vst3.process (buffer, { { 0, 64 } });
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ (buffer.getMagnitude (c, 0, frames), 0.0f) << "channel " << c;
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, InstrumentHosting, testing::ValuesIn (hostedFormats()), hostedFormatName);
