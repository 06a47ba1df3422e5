#include <gtest/gtest.h>

#include "instrument/AudioFixtures.h"
#include "frame/VeskStudioFrame.h"
#include "instrument/Quelix.h"
#include "instrument/files/WisedFileList.h"
#include "instrument/sample/SampleDigests.h"
#include "support/AllocationCounter.h"
#include "tests/support/HostDisplayRecorder.h"
#include "tests/support/HostileXml.h"
#include "tests/support/MessagePump.h"
#include "tests/support/StallingFile.h"
#include "tests/support/XmlSearch.h"
#include "tests/instrument/sample/StalledShare.h"
#include "tests/parameters/views/ViewFixtures.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace vesk
{
using namespace vesk::testing;

namespace
{
// One plug-in instance as a host gets it from the factory hook.
struct Instrument
{
    Instrument()
        : processor (createPluginFilter()),
          frame (dynamic_cast<VeskStudioFrame*> (processor.get())),
          product (frame != nullptr ? dynamic_cast<Quelix*> (frame->getProduct()) : nullptr)
    {
    }

    ScratcherModule& module() { return product->getModule(); }
    Scratcher& scratcher() { return module().getScratcher(); }

    // Renders a sweep of controller 1 through the window, a new value every 64 frames, for
    // numBlocks blocks of 512 frames, handed to the processor in host blocks of hostBlockSize
    // frames (a divisor or multiple of 512). Allocations made while processing are counted.
    juce::AudioBuffer<float> renderSweep (int numBlocks, int hostBlockSize = 512)
    {
        const int numFrames = numBlocks * 512;
        juce::AudioBuffer<float> all (2, numFrames);
        juce::AudioBuffer<float> block (2, hostBlockSize);
        juce::MidiBuffer midi;
        midi.ensureSize (4096);
        int step = 0;
        for (int start = 0; start < numFrames; start += hostBlockSize)
        {
            midi.clear();
            for (int at = 0; at < hostBlockSize; at += 64, ++step)
                midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, (step * 5) % 128), at);
            block.clear();
            {
                const ScopedAllocationCounter counter;
                processor->processBlock (block, midi);
                allocations += counter.count();
            }
            for (int ch = 0; ch < 2; ++ch)
                all.copyFrom (ch, start, block, ch, 0, hostBlockSize);
        }
        return all;
    }

    juce::MemoryBlock state()
    {
        juce::MemoryBlock blob;
        processor->getStateInformation (blob);
        return blob;
    }

    std::unique_ptr<juce::AudioProcessor> processor;
    VeskStudioFrame* frame;
    Quelix* product;
    std::size_t allocations = 0;
};

struct QuelixTest : ::testing::Test
{
    void SetUp() override
    {
        ASSERT_NE (first.product, nullptr);
        sample = temp.file ("sample.wav");
        ASSERT_TRUE (writeAudioFile (sample, makeSignal (2, 44100), 44100.0, 24));
    }

    TempFolder temp;
    juce::File sample;
    Instrument first;
};

juce::StringArray attributeNames (const juce::XmlElement& e)
{
    juce::StringArray names;
    for (int i = 0; i < e.getNumAttributes(); ++i)
        names.add (e.getAttributeName (i));
    return names;
}

// The engine's element and the node's attributes, as the product writes them.
void expectProductContent (const juce::XmlElement& own, ScratcherModule& module)
{
    for (auto name : { "muted", "soloed", "name", "position", "minimized" })
        EXPECT_TRUE (own.hasAttribute (name)) << name;
    EXPECT_EQ (own.getStringAttribute ("name"), "Scratcher");
    EXPECT_EQ (own.getStringAttribute ("id"), module.getId().toString());

    ASSERT_EQ (own.getNumChildElements(), 1);
    auto* engine = own.getFirstChildElement();
    EXPECT_EQ (engine->getTagName(), "scratcherscratcher");
    EXPECT_TRUE (engine->hasAttribute ("startpos"));
    EXPECT_TRUE (engine->hasAttribute ("speed"));
    EXPECT_NE (engine->getChildByName ("timeparameter"), nullptr);
    EXPECT_NE (engine->getChildByName ("audioloop"), nullptr);
}
} // namespace

TEST_F (QuelixTest, FactoryHookBuildsAStereoInstrumentOf800By600)
{
    EXPECT_EQ (first.processor->getName(), "Quelix");
    EXPECT_EQ (first.processor->getTotalNumInputChannels(), 0);
    EXPECT_EQ (first.processor->getTotalNumOutputChannels(), 2);
    EXPECT_TRUE (first.processor->acceptsMidi());
    EXPECT_EQ (first.frame->getEditorWidth(), 800);
    EXPECT_EQ (first.frame->getEditorHeight(), 600);

    auto state = juce::AudioProcessor::getXmlFromBinary (first.state().getData(), (int) first.state().getSize());
    ASSERT_NE (state, nullptr);
    EXPECT_EQ (state->getTagName(), "Quelix");
    EXPECT_EQ (state->getIntAttribute ("guiw"), 800);
    EXPECT_EQ (state->getIntAttribute ("guih"), 600);
}

TEST_F (QuelixTest, ProductElementAndPresetHoldTheModulesMembers)
{
    juce::XmlElement parent ("parent");
    first.product->addToXml (&parent, 0);
    ASSERT_EQ (parent.getNumChildElements(), 1);
    auto* own = parent.getFirstChildElement();
    EXPECT_EQ (own->getTagName(), "quelix");
    EXPECT_EQ (own->getStringAttribute ("type"), "quelix");
    expectProductContent (*own, first.module());

    std::unique_ptr<Preset> preset (first.product->createPreset());
    ASSERT_NE (preset, nullptr);
    const auto& element = preset->getElement();
    EXPECT_EQ (element.getTagName(), "preset");
    EXPECT_EQ (element.getStringAttribute ("type"), "Quelix");
    EXPECT_EQ (element.getDoubleAttribute ("version"), (double) 1.7f);
    expectProductContent (element, first.module());

    // Both forms carry the same node attributes and the same engine content.
    auto nodeAttributes = attributeNames (*own);
    nodeAttributes.removeString ("type");
    for (auto name : nodeAttributes)
        EXPECT_EQ (element.getStringAttribute (name), own->getStringAttribute (name)) << name;
    EXPECT_TRUE (element.getFirstChildElement()->isEquivalentTo (own->getFirstChildElement(), false));
}

// The host state brings the sample, "time", the start position and "speed" back, so a fresh
// instance plays the same output sample for sample.
TEST_F (QuelixTest, StateRestoresTheInstrumentIntoAFreshInstance)
{
    auto& s = first.scratcher();
    s.loadFile (sample);
    s.getTime().setValue (nullptr, false, 0.3);
    s.getStartMarker().setPosition (true, 0.4);
    s.getStartMarker().dispatchPendingMessages();
    // The digest is computed on a thread of its own; the state should carry it.
    ASSERT_FALSE (testing::digestOf (s.getPart()).isEmpty());

    Instrument second;
    const auto blob = first.state();
    second.processor->setStateInformation (blob.getData(), (int) blob.getSize());
    second.scratcher().getStartMarker().dispatchPendingMessages();

    EXPECT_EQ (second.scratcher().getTime().getValue(), 0.3);
    EXPECT_EQ (second.scratcher().getStartMarker().getPosition(), 0.4);
    EXPECT_EQ (second.scratcher().getSpeed(), s.getSpeed());
    EXPECT_EQ (second.scratcher().getPart().getPath(), sample);
    EXPECT_EQ (second.module().getName(), "Scratcher");
    juce::XmlElement saved ("saved"), again ("again");
    first.product->saveMembers (&saved, 0);
    second.product->saveMembers (&again, 0);
    EXPECT_TRUE (again.getChildByName ("scratcherscratcher")->isEquivalentTo (saved.getChildByName ("scratcherscratcher"), false));
    EXPECT_TRUE (second.state() == blob) << "the restored instance saves the state it was given, ids included";

    first.processor->prepareToPlay (44100.0, 512);
    second.processor->prepareToPlay (44100.0, 512);
    const auto expected = first.renderSweep (40);
    const auto actual = second.renderSweep (40);
    EXPECT_GT (expected.getMagnitude (0, 0, expected.getNumSamples()), 0.01f);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < expected.getNumSamples(); ++i)
            ASSERT_EQ (actual.getSample (ch, i), expected.getSample (ch, i)) << "channel " << ch << " frame " << i;
}

// Hosts may send blocks longer than they announced: such a block allocates nothing and sounds
// exactly as the same input in blocks of the announced size.
TEST_F (QuelixTest, BlocksLongerThanPreparedSoundLikePreparedSizeBlocksAndAllocateNothing)
{
    Instrument second;
    for (auto* instrument : { &first, &second })
    {
        instrument->scratcher().loadFile (sample);
        instrument->processor->prepareToPlay (44100.0, 512);
    }

    const auto expected = first.renderSweep (40);
    const auto actual = second.renderSweep (40, 4 * 512);
    EXPECT_EQ (second.allocations, 0u);
    EXPECT_GT (expected.getMagnitude (0, 0, expected.getNumSamples()), 0.01f);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < expected.getNumSamples(); ++i)
            ASSERT_EQ (actual.getSample (ch, i), expected.getSample (ch, i)) << "channel " << ch << " frame " << i;
}

// The history records no move of the start marker in this product, nor the file a search found
// for a missing sample, so the host is told of these once the message thread is free: of a drag
// that moved the marker and of a double-click, not of a drag that ended where it began (counted
// from a restored position too), and of a located sample.
TEST_F (QuelixTest, TellsTheHostOfEditsTheHistoryDoesNotRecord)
{
    HostDisplayRecorder host;
    first.processor->addListener (&host);
    const auto reports = [&] {
        test::pumpPending();
        return host.changes.size();
    };
    auto& marker = first.scratcher().getStartMarker();
    const auto dragEndsAt = [&] (double position) {
        marker.setPosition (true, position);
        marker.sendClassMessage (classMessage::gestureEnded);
    };

    dragEndsAt (0.3);
    EXPECT_EQ (reports(), 1u);
    dragEndsAt (0.3);
    EXPECT_EQ (reports(), 1u) << "a drag that did not move it";

    first.scratcher().getLoop().sendPositionSelected (0.6);
    EXPECT_EQ (reports(), 2u) << "a double-click";

    Instrument other;
    other.scratcher().getStartMarker().setPosition (true, 0.8);
    const auto state = other.state();
    first.processor->setStateInformation (state.getData(), (int) state.getSize());
    dragEndsAt (0.8);
    EXPECT_EQ (reports(), 2u) << "a drag ending at the restored position";

    first.scratcher().getPart().receive (sample);
    EXPECT_EQ (reports(), 3u) << "a located sample";
    EXPECT_NE (first.scratcher().getPart().getPart(), nullptr);
    EXPECT_FALSE (first.frame->getHistory().canUndo());
    first.processor->removeListener (&host);
}

// Loading a preset file takes the same road as a host restore.
TEST_F (QuelixTest, LoadingAPresetFileRestoresTheInstrument)
{
    first.scratcher().getTime().setValue (nullptr, false, 0.5);
    first.scratcher().getStartMarker().setPosition (true, 0.25);
    const auto file = temp.file ("half.xml");
    ASSERT_NE (first.product->getPresetList()->savePresetToFile (file), nullptr);

    Instrument second;
    auto& list = *second.product->getPresetList();
    list.presetChosen (file, &second.frame->getHistory(), {});
    EXPECT_EQ (second.scratcher().getTime().getValue(), 0.5);
    EXPECT_EQ (second.scratcher().getStartMarker().getPosition(), 0.25);

    // One undo step brings the constructed state back.
    second.frame->getHistory().undo();
    EXPECT_EQ (second.scratcher().getTime().getValue(), 0.14);
}
} // namespace vesk

namespace vesk
{
// The shipped "init.xml" is the constructed state: applying it after edits brings the defaults
// back, and without a sample the instrument falls silent.
TEST_F (QuelixTest, FactoryInitPresetIsTheConstructedStateWithoutASample)
{
    const auto init = juce::File (QUELIX_SOURCE_DIR).getChildFile ("install/common/presets/init.xml");
    auto& list = *first.product->getPresetList();
    ASSERT_TRUE (list.isOwnPresetFile (init));

    auto& s = first.scratcher();
    s.loadFile (sample);
    s.getTime().setValue (nullptr, false, 0.5);
    s.getStartMarker().setPosition (true, 0.5);
    s.getStartMarker().dispatchPendingMessages();
    first.processor->prepareToPlay (44100.0, 512);
    EXPECT_GT (first.renderSweep (10).getMagnitude (0, 5120), 0.01f);

    list.presetChosen (init, &first.frame->getHistory(), {});
    EXPECT_EQ (s.getTime().getValue(), 0.14);
    EXPECT_EQ (s.getStartMarker().getPosition(), 0.0);
    EXPECT_EQ (s.getSpeed(), 0.9966);
    EXPECT_EQ (s.getPart().getPart(), nullptr);

    // Only the high-pass filter's decaying tail is left.
    const auto after = first.renderSweep (40);
    EXPECT_LT (after.getMagnitude (after.getNumSamples() - 5120, 5120), 1.0e-6f);
}

TEST_F (QuelixTest, SettingsPageListsTheScratcherSectionBeforeTheProductsOwn)
{
    const std::vector<Parameter*> moduleRows { &first.module().getFourteenBitMidi() };
    EXPECT_EQ (test::rowParameters (first.module().getPropertyComponents()), moduleRows);

    juce::PropertyPanel panel;
    first.product->addPropertiesToPanel (&panel);
    EXPECT_EQ (panel.getSectionNames(), juce::StringArray ({ "scratcher", "global settings" }));
    // Two headers, then the module's one row and the product's two rows of 20 pixels.
    const int header = panel.getLookAndFeel().getPropertyPanelSectionHeaderHeight ("scratcher");
    EXPECT_EQ (panel.getTotalContentHeight(), 2 * header + 3 * 20);

    panel.setSize (300, panel.getTotalContentHeight());
    test::paintToPng (panel, "settings-page");
}
} // namespace vesk

#include "frame/views/FrameToolbar.h"
#include "frame/views/PresetListGUI.h"
#include "frame/views/VeskFrameGUI.h"
#include "tests/support/TakingTurns.h"
#include "tests/support/MouseEvents.h"
#include "frame/Translate.h"
#include "instrument/views/ScratcherGUI.h"

namespace vesk
{
// A fresh instance holds the state the shipped "init.xml" describes, so its preset bar shows
// "init" at full brightness; an edit dims the name and its undo brings it back.
TEST_F (QuelixTest, AFreshInstanceShowsTheInitPresetUnchanged)
{
    auto& list = *first.product->getPresetList();
    list.setPresetFolders (juce::File (QUELIX_SOURCE_DIR).getChildFile ("install/common/presets"), temp.file ("user"));
    list.loadInitPreset();
    ASSERT_EQ (list.getCurrentPresetName(), "init");

    // The instance's port ids are its own, not the file's: they are ids, not state.
    EXPECT_TRUE (list.isCurrentPresetUnchanged());

    VeskFrameGUI::setOpenGLEnabled (false);
    std::unique_ptr<juce::AudioProcessorEditor> editor (first.processor->createEditor());
    auto* toolbar = dynamic_cast<FrameToolbar*> (dynamic_cast<VeskFrameGUI&> (*editor).getToolbar());
    ASSERT_NE (toolbar, nullptr);
    auto& name = toolbar->getPresetBar()->getNameButton();
    EXPECT_EQ (name.getButtonText(), "init");
    EXPECT_EQ (name.getAlpha(), 1.0f);

    auto& history = first.frame->getHistory();
    auto refresh = [&] {
        history.dispatchPendingMessages();
        list.dispatchPendingMessages();
    };
    first.scratcher().getTime().setValue (&history, "time", true, 0.5);
    refresh();
    EXPECT_NEAR (name.getAlpha(), 0.5f, 0.01f);
    history.undo();
    refresh();
    EXPECT_EQ (name.getAlpha(), 1.0f);
}

// The help bar follows the pointer from the toolbar onto the waveform: the sample area has help of
// its own, which replaces the preset bar's.
TEST_F (QuelixTest, TheHelpBarFollowsThePointerOntoTheWaveform)
{
    VeskFrameGUI::setOpenGLEnabled (false);
    std::unique_ptr<juce::AudioProcessorEditor> editor (first.processor->createEditor());
    auto& gui = dynamic_cast<VeskFrameGUI&> (*editor);
    first.product->getHelpDelay().setValue (nullptr, false, 0.01);
    auto* toolbar = dynamic_cast<FrameToolbar*> (gui.getToolbar());
    auto* content = dynamic_cast<ScratcherGUI*> (gui.getContentView());
    ASSERT_TRUE (toolbar != nullptr && content != nullptr);
    auto& nameButton = toolbar->getPresetBar()->getNameButton();
    auto& waveform = content->getLoopView().getPartView();
    const auto shown = [&gui] {
        auto* label = dynamic_cast<juce::Label*> (gui.getHelpBar()->getChildComponent (0));
        return label != nullptr ? label->getText() : juce::String();
    };

    for (auto* c : std::initializer_list<juce::Component*> { &nameButton, &waveform })
    {
        gui.mouseEnter (test::mouseEventOn (*c));
        ASSERT_TRUE (test::pumpUntil ([&] { return ! gui.isWaitingForHelp(); }));
        EXPECT_EQ (shown(), dynamic_cast<juce::TooltipClient*> (c)->getTooltip());
    }
    EXPECT_EQ (shown(), Translate::getText ("AudioPartGUI", "help"));
    EXPECT_NE (shown(), nameButton.getTooltip());
}

// A host may hand its state back on a thread of its own while the editor is open. Each restore
// replaces the sample, "time" and start position while the preset bar, on the message thread,
// builds a preset of the state to compare it with the current preset file; under the thread
// sanitizer this shows whether the comparison reads the instrument while a restore writes it.
TEST_F (QuelixTest, ThePresetBarComparesTheStateWhileTheHostRestoresOnAThreadOfItsOwn)
{
    auto& list = *first.product->getPresetList();
    list.setPresetFolders (temp.file ("factory"), temp.file ("user"));
    auto& s = first.scratcher();
    s.loadFile (sample);
    ASSERT_FALSE (testing::digestOf (s.getPart()).isEmpty());

    // Two states, each with its preset file as the current one.
    const auto stateWith = [&] (const juce::String& presetName, double time, double start) {
        s.getTime().setValue (nullptr, false, time);
        s.getStartMarker().setPosition (true, start);
        s.getStartMarker().dispatchPendingMessages();
        EXPECT_NE (list.savePresetToFile (list.getUserFolder().getChildFile (presetName)), nullptr);
        return first.state();
    };
    const auto firstState = stateWith ("first", 0.3, 0.4);
    const auto secondState = stateWith ("second", 0.7, 0.2);

    VeskFrameGUI::setOpenGLEnabled (false);
    std::unique_ptr<juce::AudioProcessorEditor> editor (first.processor->createEditor());
    auto* toolbar = dynamic_cast<FrameToolbar*> (dynamic_cast<VeskFrameGUI&> (*editor).getToolbar());
    ASSERT_NE (toolbar, nullptr);
    auto& bar = *toolbar->getPresetBar();
    test::pumpPending();

    // The bar refreshes on the list's change messages, and once more on every turn; every
    // restore makes it compare the state again.
    const int refreshes = test::overlapTurns (
        200,
        [&] (int i) {
            const auto& state = i % 2 == 0 ? firstState : secondState;
            first.processor->setStateInformation (state.getData(), (int) state.getSize());
        },
        [&] {
            test::pumpPending();
            bar.changeListenerCallback (nullptr);
        });
    EXPECT_GE (refreshes, 200);

    // The last state restored is what the instrument holds and the bar shows, unchanged from its
    // file.
    test::pumpPending();
    first.frame->getHistory().dispatchPendingMessages();
    list.dispatchPendingMessages();
    EXPECT_EQ (s.getTime().getValue(), 0.7);
    EXPECT_EQ (s.getStartMarker().getPosition(), 0.2);
    EXPECT_EQ (s.getPart().getPath(), sample);
    EXPECT_EQ (bar.getNameButton().getButtonText(), "second");
    EXPECT_EQ (list.getCurrentPresetFile(), list.getUserFolder().getChildFile ("second.xml"));
    EXPECT_EQ (bar.getNameButton().getAlpha(), 1.0f);
}
} // namespace vesk

namespace vesk
{
namespace
{
// The text with a sentence put before its root's first element, as a person editing the file
// might type one (or a ">" closing a tag early leaves the rest of the tag).
juce::String withSentenceBeforeFirstElement (const juce::String& xml, const juce::String& rootTag)
{
    const auto rootStart = xml.indexOf ("<" + rootTag);
    const auto afterRoot = xml.indexOf (rootStart, ">") + 1;
    return xml.substring (0, afterRoot) + "My favourite scratch, keep it! " + xml.substring (afterRoot);
}

bool hasTextBesideElements (const juce::XmlElement& e)
{
    bool text = false, elements = false;
    for (auto* child : e.getChildIterator())
    {
        (child->isTextElement() ? text : elements) = true;
        if (! child->isTextElement() && hasTextBesideElements (*child))
            return true;
    }
    return text && elements;
}
} // namespace

// A preset file or a host state with text beside its elements is taken without the text, by every
// road that reads one: stepping to it, choosing it, the state test, and a host's restore; the
// state handed back to the host holds none of it.
TEST_F (QuelixTest, PresetsAndStatesWithTextBesideElementsAreTakenWithoutIt)
{
    auto& list = *first.product->getPresetList();
    list.setPresetFolders (temp.file ("factory"), temp.file ("user"));
    auto& s = first.scratcher();
    s.getTime().setValue (nullptr, false, 0.3);
    const auto plain = list.getUserFolder().getChildFile ("a plain.xml");
    ASSERT_NE (list.savePresetToFile (plain), nullptr);
    s.getTime().setValue (nullptr, false, 0.6);
    const auto edited = list.getUserFolder().getChildFile ("b edited.xml");
    ASSERT_NE (list.savePresetToFile (edited), nullptr);
    ASSERT_TRUE (edited.replaceWithText (withSentenceBeforeFirstElement (edited.loadFileAsString(), "preset")));

    auto& history = first.frame->getHistory();
    list.presetChosen (plain, &history, {});
    list.nextPreset (&history);
    EXPECT_EQ (list.getCurrentPresetFile(), edited);
    EXPECT_EQ (s.getTime().getValue(), 0.6);
    EXPECT_TRUE (list.isCurrentPresetUnchanged());
    list.previousPreset (&history);
    EXPECT_EQ (s.getTime().getValue(), 0.3);
    list.presetChosen (edited, &history, {});
    EXPECT_EQ (s.getTime().getValue(), 0.6);

    const auto state = first.state();
    auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_FALSE (hasTextBesideElements (*xml));

    // A host state with a sentence before its first element, and one in its preset.
    const auto damaged = withSentenceBeforeFirstElement (withSentenceBeforeFirstElement (xml->toString(), "Quelix"), "preset");
    const auto block = hostile_xml::binaryXml (damaged);
    Instrument second;
    second.processor->setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (second.scratcher().getTime().getValue(), 0.6);
    const auto secondState = second.state();
    auto back = juce::AudioProcessor::getXmlFromBinary (secondState.getData(), (int) secondState.getSize());
    ASSERT_NE (back, nullptr);
    EXPECT_FALSE (hasTextBesideElements (*back));
}
} // namespace vesk

namespace vesk
{
using namespace vesk::testing;

// A sample on a share that stops answering: the overview's scan and the digest of the file just
// loaded stall inside reads of the middle of the file. The last instance is removed, and the
// process-wide objects deleted as JUCE's shutdown deletes them, while those reads still wait:
// nothing waits for them beyond a moment. Once the reads return, their threads end on their own.
TEST (QuelixInstance, RemovingItWaitsForNoStalledReadOfItsSample)
{
    TempFolder temp;
    const auto sample = temp.file ("share.wav");
    ASSERT_TRUE (writeAudioFile (sample, makeSignal (2, 200000)));
    const auto size = sample.getSize();
    test::StallingFile stall (sample, size / 2, size * 3 / 4);
    const auto letGoBefore = DetachableWorker::getNumThreadsLetGo();

    {
        Instrument instance;
        ASSERT_NE (instance.product, nullptr);
        instance.scratcher().loadFile (sample);
        ASSERT_TRUE (stall.waitForStalledReads (2, 20000)) << "the overview and the digest read the sample";
    }
    EXPECT_EQ (stall.getNumStalledReads(), 2) << "removing the instance waited for a read";

    SampleDigests::deleteInstance();
    WisedFileList::deleteInstance();
    EXPECT_EQ (stall.getNumStalledReads(), 2) << "deleting the digest thread waited for its read";
    EXPECT_EQ (DetachableWorker::getNumThreadsLetGo(), letGoBefore + 2);

    stall.release();
    EXPECT_TRUE (test::pumpUntil ([&] { return DetachableWorker::getNumThreadsLetGo() == letGoBefore; }, 20000));
    test::pumpPending();
}
} // namespace vesk

namespace vesk
{
using namespace vesk::testing;

namespace
{
// The digest and size the instance's saved state gives its sample.
std::pair<juce::String, juce::String> savedDigest (Instrument& instance)
{
    const auto blob = instance.state();
    auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
    auto* client = xml != nullptr ? test::findFirstDescendant (*xml, "audiodataclient") : nullptr;
    if (client == nullptr)
        return {};
    return { client->getStringAttribute ("md5"), client->getStringAttribute ("size") };
}
} // namespace

// Two instances, one playing a sample on a share that stops answering, the other one loaded from
// the local disk afterwards: the local sample's digest does not wait behind the stalled read, so
// a state saved meanwhile names it with its digest and size, which the search for a missing file
// compares. The stalled digest arrives too once its read returns, on the thread that was let go.
TEST (QuelixInstance, ASampleGetsItsDigestWhileAnotherSamplesReadStalls)
{
    StalledShare s;
    ASSERT_TRUE (s.written);
    const auto letGoBefore = DetachableWorker::getNumThreadsLetGo();

    Instrument playingFromShare, playingLocal;
    playingFromShare.scratcher().loadFile (s.onShare);
    ASSERT_TRUE (s.stall->waitForStalledReads (2, 20000)) << "the overview and the digest read the sample";
    playingLocal.scratcher().loadFile (s.local);

    const std::pair<juce::String, juce::String> localDigest { s.localContent.md5, juce::String (s.localContent.size) };
    EXPECT_TRUE (test::pumpUntil ([&] { return savedDigest (playingLocal) == localDigest; }, 20000));
    EXPECT_EQ (s.stall->getNumStalledReads(), 2) << "the stalled reads went on meanwhile";
    EXPECT_EQ (savedDigest (playingFromShare).first, juce::String());

    s.stall->release();
    EXPECT_TRUE (test::pumpUntil ([&] { return savedDigest (playingFromShare).first == s.shareContent.md5; }, 20000));
    EXPECT_TRUE (test::pumpUntil ([&] { return DetachableWorker::getNumThreadsLetGo() == letGoBefore; }, 20000));
}
} // namespace vesk
