/*
 * Tests VeskFrame, the AudioProcessor that hosts a product. It compares the frame's answers to
 * host queries with those of a bare AudioProcessorLight, and checks host parameters drawn from the
 * plugin parameter list, product attachment and deletion, forwarding of prepare, release and
 * reset, menus, the shared look, and when the host is told of changes. The VeskFrameState tests
 * cover the saved state: its exact XML form, restoring into another instance, clamping, refusing
 * blobs that are foreign, cut, oversized or hold too many key mappings, and restoring while
 * another thread processes. stateOf and restore wrap the host's binary state calls, so states can
 * be compared byte for byte.
 */
#include "tests/frame/FrameTestProduct.h"

#include "frame/AudioProcessorLight.h"
#include "framework/objects/WholeXml.h"
#include "framework/objects/XmlNumbers.h"
#include "parameters/SimpleParameter.h"
#include "tests/support/HostDisplayRecorder.h"
#include "tests/support/LogCatcher.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <type_traits>
#include <functional>
#include <thread>

namespace
{
using frame_test::TestProduct;
using Instance = frame_test::Instance<vesk::VeskFrame>;

// Returns the host's binary state; comparing two of these byte for byte is how the tests show that
// a restore changed nothing.
juce::MemoryBlock stateOf (juce::AudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

void restore (juce::AudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

// Counts change broadcasts, so tests can see how many the frame has sent by a given point.
struct ChangeCounter : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

TEST (VeskFrame, AnswersTheHostQueriesOfTheBaseAndOfTheFrame)
{
    // A bare base with no product, to set the base's defaults against the frame's answers.
    vesk::AudioProcessorLight bare;
    Instance instance;
    auto& frame = *instance.frame;

    struct Query
    {
        const char* name;
        std::function<juce::String (vesk::AudioProcessorLight&)> ask;
        juce::String bareAnswer, frameAnswer;
    };
    // Turns each answer into text so that every query compares as strings, with bools as "1" or
    // "0".
    auto text = [] (auto value) {
        if constexpr (std::is_same_v<decltype (value), bool>)
            return juce::String (value ? "1" : "0");
        else
            return juce::String (value);
    };
    // Each row holds the bare answer, then the frame's answer; where the two match, the frame
    // keeps the base's behaviour, for example no inputs and two outputs ("0/2").
    const Query queries[] = {
        { "getName", [] (auto& p) { return p.getName(); }, "unnamed", "Testrument" },
        { "getProgramName(7)", [] (auto& p) { return p.getProgramName (7); }, "getProgramName(7)", "Testrument" },
        { "getNumPrograms", [&] (auto& p) { return text (p.getNumPrograms()); }, "0", "1" },
        { "getCurrentProgram", [&] (auto& p) { return text (p.getCurrentProgram()); }, "0", "0" },
        { "input names", [] (auto& p) { return p.getInputChannelName (0) + "|" + p.getInputChannelName (1) + "|" + p.getInputChannelName (2) + "|" + p.getInputChannelName (3); },
          "In 1 L|In 1 R|In 2 L|In 2 R", "In 1 L|In 1 R|In 2 L|In 2 R" },
        { "output names", [] (auto& p) { return p.getOutputChannelName (0) + "|" + p.getOutputChannelName (1); }, "Out 1 L|Out 1 R", "Out 1 L|Out 1 R" },
        { "stereo pairs", [&] (auto& p) { return text (p.isInputChannelStereoPair (0) && p.isOutputChannelStereoPair (3)); }, "1", "1" },
        { "silenceInProducesSilenceOut", [&] (auto& p) { return text (p.silenceInProducesSilenceOut()); }, "0", "0" },
        { "tail", [&] (auto& p) { return text (p.getTailLengthSeconds()); }, "0", "0" },
        { "acceptsMidi", [&] (auto& p) { return text (p.acceptsMidi()); }, "1", "1" },
        { "producesMidi", [&] (auto& p) { return text (p.producesMidi()); }, "0", "0" },
        { "hasEditor", [&] (auto& p) { return text (p.hasEditor()); }, "0", "1" },
        { "createEditor", [&] (auto& p) { std::unique_ptr<juce::AudioProcessorEditor> e (p.createEditor()); return text (e == nullptr); }, "1", "0" },
        { "getNumParameters", [&] (auto& p) { return text (p.getNumParameters()); }, "0", "0" },
        { "buses", [&] (auto& p) { return text (p.getTotalNumInputChannels()) + "/" + text (p.getTotalNumOutputChannels()); }, "0/2", "0/2" },
    };

    for (const auto& q : queries)
    {
        EXPECT_EQ (q.ask (bare), q.bareAnswer) << q.name;
        EXPECT_EQ (q.ask (frame), q.frameAnswer) << q.name;
    }

    // The one program can be neither switched nor renamed.
    frame.setCurrentProgram (3);
    frame.changeProgramName (0, "other");
    EXPECT_EQ (frame.getCurrentProgram(), 0);
    EXPECT_EQ (frame.getProgramName (0), "Testrument");

    // Only a stereo output without inputs is offered.
    juce::AudioProcessor::BusesLayout mono;
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    // A mono output layout is refused.
    EXPECT_FALSE (frame.checkBusesLayoutSupported (mono));

    // A bare base writes no state and ignores any.
    EXPECT_EQ (stateOf (bare).getSize(), 0u);
}

TEST (VeskFrame, HostParametersComeFromThePluginParameterList)
{
    // The range is 0 to 4 and the value 1, so the host sees the normalised value 1/4 = 0.25.
    vesk::SimpleParameter gain ("gain", 0.0, 4.0, 1.0);
    Instance instance;
    auto& frame = *instance.frame;
    // Adding a parameter to the plugin parameter list is what makes it visible to the host.
    frame.getPluginParameters().addParameter (&gain, "");

    EXPECT_EQ (frame.getPluginParameters().getName(), "pluginParameters");
    EXPECT_EQ (frame.getNumParameters(), 1);
    EXPECT_EQ (frame.getParameterName (0), "gain");
    EXPECT_FLOAT_EQ (frame.getParameter (0), 0.25f);
    EXPECT_EQ (frame.getParameterText (0), gain.getText());
    EXPECT_TRUE (frame.isParameterFlagClear (0));

    // The normalised 0.5 maps back to 0.5 × 4 = 2.0 in the parameter's range.
    frame.setParameter (0, 0.5f);
    EXPECT_DOUBLE_EQ (gain.getValue(), 2.0);
    // A host write to a parameter is not recorded as an undo step.
    EXPECT_FALSE (frame.getHistory().canUndo());

    // Indexes outside the list answer as a missing parameter.
    for (int index : { -1, 1, 1000 })
    {
        // Index -1, one past the end, and a large index: each reads as 0 with empty texts, the
        // flag query answers false, and writes are dropped.
        EXPECT_EQ (frame.getParameter (index), 0.0f);
        EXPECT_EQ (frame.getParameterText (index), "");
        EXPECT_EQ (frame.getParameterName (index), "");
        EXPECT_FALSE (frame.isParameterFlagClear (index));
        frame.setParameter (index, 1.0f);
    }
    // The out-of-range writes left the real parameter at 2.0.
    EXPECT_DOUBLE_EQ (gain.getValue(), 2.0);
}

TEST (VeskFrame, AttachingAProductKeepsTheSameOneAndDeletesAReplacedOne)
{
    auto frame = std::make_unique<vesk::VeskFrame>();
    bool firstDeleted = false;
    // Starts true, so the check only passes if the callback ran and found no frame.
    bool frameSeenOnDestruction = true;

    auto* first = new TestProduct (frame.get(), "First");
    // onDestroy runs while the product is being destroyed and records whether it could still reach
    // its frame.
    first->onDestroy = [&] (TestProduct& p) { firstDeleted = true; frameSeenOnDestruction = p.getFrame() != nullptr; };

    // Setting the product that is already attached keeps it and does not delete it.
    frame->setProduct (first);
    EXPECT_FALSE (firstDeleted);
    EXPECT_EQ (frame->getProduct(), first);

    // Constructing a product on the frame attaches it and deletes the one it replaces; the frame
    // then takes the new product's name.
    auto* second = new TestProduct (frame.get(), "Second");
    EXPECT_TRUE (firstDeleted);
    EXPECT_TRUE (frameSeenOnDestruction);
    EXPECT_EQ (frame->getProduct(), second);
    EXPECT_EQ (frame->getName(), "Second");

    // The frame deletes its product first, after weak references to the frame are cleared.
    bool secondSawFrame = true;
    second->onDestroy = [&] (TestProduct& p) { secondSawFrame = p.getFrame() != nullptr; };
    // Destroying the frame deletes the second product, by which time getFrame gives null.
    frame.reset();
    EXPECT_FALSE (secondSawFrame);
}

TEST (VeskFrame, ForwardsPrepareReleaseAndResetToTheProduct)
{
    Instance instance;
    auto& frame = *instance.frame;
    auto& product = *instance.product;

    // prepareToPlay passes the rate and block size to the product unchanged.
    frame.prepareToPlay (48000.0, 256);
    EXPECT_EQ (product.preparedRate, 48000.0);
    EXPECT_EQ (product.preparedBlockSize, 256);

    frame.releaseResources();
    EXPECT_EQ (product.releases, 1);

    ChangeCounter counter;
    frame.addChangeListener (&counter);
    int messagesBeforeReset = -1;
    // Records how many broadcasts had been counted at the moment the product's reset ran.
    product.onReset = [&] { messagesBeforeReset = counter.count; };

    // One step in the history, so the reset has something to clear.
    frame_test::recordOneStep (frame.getHistory());
    EXPECT_TRUE (frame.resetAll());
    // One change message went out before the product was reset and one after it, two in all, each
    // counted without a dispatch.
    EXPECT_EQ (messagesBeforeReset, 1);
    EXPECT_EQ (counter.count, 2);
    EXPECT_EQ (product.resets, 1);
    // The reset also clears the undo history.
    EXPECT_FALSE (frame.getHistory().canUndo());
    frame.removeChangeListener (&counter);
}

TEST (VeskFrame, MenuBarListsTheRegisteredCommandsByCategory)
{
    Instance instance;
    auto& frame = *instance.frame;
    // With no commands registered there are no menus.
    EXPECT_TRUE (frame.getMenuBarNames().isEmpty());

    juce::ApplicationCommandInfo info (42);
    // The command's category, "view", becomes the name of its menu.
    info.setInfo ("toggle something", "toggles something", "view", 0);
    frame.registerCommand (info);

    EXPECT_EQ (frame.getMenuBarNames(), juce::StringArray ("view"));
    // The menu is chosen by name: "edit" with the same index gives an empty menu.
    const auto menu = frame.getMenuForIndex (0, "view");
    juce::PopupMenu::MenuItemIterator items (menu);
    ASSERT_TRUE (items.next());
    EXPECT_EQ (items.getItem().itemID, 42);
    EXPECT_EQ (items.getItem().text, "toggle something");
    EXPECT_FALSE (items.next());
    EXPECT_EQ (frame.getMenuForIndex (0, "edit").getNumItems(), 0);
}

TEST (VeskFrame, FramesShareOneLook)
{
    Instance a, b;
    // One look object is shared by all frames and outlives the frame that used it first.
    ASSERT_NE (a.frame->getLook(), nullptr);
    EXPECT_EQ (a.frame->getLook(), b.frame->getLook());

    const auto* look = a.frame->getLook();
    a.frame.reset();
    EXPECT_EQ (b.frame->getLook(), look);
}

TEST (VeskFrame, TellsTheHostOfEditsUndoAndRedoButNotOfClearedHistories)
{
    Instance instance, other;
    auto& frame = *instance.frame;
    auto& history = frame.getHistory();
    // Taken from a second instance, so restoring it into the first is a genuine restore of a host
    // state.
    const auto otherState = stateOf (*other.frame);

    HostDisplayRecorder host;
    // Qualified so the recorder goes on AudioProcessor's own listener list, where the host's
    // notifications are sent.
    frame.juce::AudioProcessor::addListener (&host);
    // Reports to the host are posted through the history, so none arrives until pending messages
    // are dispatched.
    const auto deliver = [&] { history.dispatchPendingMessages(); };

    deliver();
    EXPECT_TRUE (host.changes.empty()) << "a new instance has changed nothing";

    frame_test::recordOneStep (history);
    deliver();
    ASSERT_EQ (host.changes.size(), 1u);
    EXPECT_TRUE (host.changes[0].nonParameterStateChanged);
    // Only non-parameter state changed: a step in the history leaves the parameter list, program
    // and latency as they were.
    EXPECT_FALSE (host.changes[0].parameterInfoChanged) << "the host's parameter list stays as it is";
    EXPECT_FALSE (host.changes[0].programChanged);
    EXPECT_FALSE (host.changes[0].latencyChanged);

    history.undo();
    deliver();
    history.redo();
    deliver();
    // Undo and redo report once each, three changes in all.
    ASSERT_EQ (host.changes.size(), 3u);
    EXPECT_TRUE (host.changes[1].nonParameterStateChanged);
    EXPECT_TRUE (host.changes[2].nonParameterStateChanged);

    // A state the host restores is the host's own; an edit overwritten by it before its message
    // came is not reported either.
    restore (frame, otherState);
    deliver();
    frame_test::recordOneStep (history);
    restore (frame, otherState);
    deliver();
    EXPECT_EQ (host.changes.size(), 3u);

    // No parameter change was ever reported, and the frame exposes no host parameters.
    EXPECT_EQ (host.parameterChanges, 0);
    EXPECT_EQ (frame.getParameters().size(), 0);
    frame.juce::AudioProcessor::removeListener (&host);
}

// Bypass and a reset change what the host saves without a step in the history: the host hears
// of each once the message thread is free, outside the lock the power button holds.
TEST (VeskFrame, TellsTheHostOfBypassAndResetsButNotOfRestoredStates)
{
    Instance instance, other;
    auto& frame = *instance.frame;
    const auto otherState = stateOf (*other.frame);

    HostDisplayRecorder host;
    frame.juce::AudioProcessor::addListener (&host);
    // Pumps the message loop, checks that every report so far is a non-parameter state change, and
    // returns how many reports there are.
    const auto reports = [&] {
        vesk::test::pumpPending();
        for (const auto& details : host.changes)
            EXPECT_TRUE (details.nonParameterStateChanged);
        return host.changes.size();
    };

    {
        // Bypass is set while the frame lock is held, and the host must not be called from inside
        // that lock.
        const juce::ScopedLock sl (frame.getLock());
        frame.setBypassed (true);
        EXPECT_TRUE (host.changes.empty()) << "told while the frame lock was held";
    }
    // Once the lock is released and the loop pumped, the single report arrives.
    EXPECT_EQ (reports(), 1u);

    frame.setBypassed (true);
    EXPECT_EQ (reports(), 1u) << "a flag set to what it was is no change";

    // Changes made before the message comes are told once.
    frame.setBypassed (false);
    frame.setBypassed (true);
    // false, then true, before any delivery: two changes but only one more report.
    EXPECT_EQ (reports(), 2u);

    frame.resetAll();
    // A reset is reported once as well.
    EXPECT_EQ (reports(), 3u);

    // A restored state is the host's own, and overwrites a change it has not heard of yet.
    frame.setBypassed (false);
    // The restore drops the bypass change whose report had not yet been delivered.
    restore (frame, otherState);
    EXPECT_EQ (reports(), 3u);
    EXPECT_EQ (host.parameterChanges, 0);
    frame.juce::AudioProcessor::removeListener (&host);
}

TEST (VeskFrameState, IsWrittenInItsExactForm)
{
    Instance instance;
    auto& frame = *instance.frame;
    // Set so the written state shows bypassed=1.
    frame.setBypassed (true);

    auto state = juce::AudioProcessor::getXmlFromBinary (stateOf (frame).getData(), (int) stateOf (frame).getSize());
    ASSERT_NE (state, nullptr);

    EXPECT_EQ (state->getTagName(), "Testrument");

    juce::StringArray attributes;
    for (int i = 0; i < state->getNumAttributes(); ++i)
        attributes.add (state->getAttributeName (i) + "=" + state->getAttributeValue (i));

    // Attributes in their written order: the instance id, the editor size of 800×600, bypass, the
    // version (1.7f widened to double), and then the product's level.
    EXPECT_EQ (attributes.joinIntoString (" "),
               "instanceid=" + frame.getId().toString() + " guiw=800 guih=600 bypassed=1 version=1.7000000476837158203 level=0.5");

    juce::StringArray children;
    for (auto* child : state->getChildIterator())
        children.add (child->getTagName() + (child->hasAttribute ("name") ? "(" + child->getStringAttribute ("name") + ")" : ""));
    // Children: the key mappings, the plugin parameters named pluginParameters, and the product's
    // note element.
    EXPECT_EQ (children.joinIntoString (" "), "KEYMAPPINGS parameters(pluginParameters) note");

    // What the host gets for the current program is the very same blob.
    juce::MemoryBlock programState;
    frame.getCurrentProgramStateInformation (programState);
    EXPECT_EQ (programState, stateOf (frame));
}

TEST (VeskFrameState, RestoresIntoASecondInstance)
{
    Instance first, second;
    first.frame->setBypassed (true);
    // The editor size, the id, bypass and the product's members all travel in the blob.
    first.frame->setEditorSize (1024, 700);
    first.product->level = 0.125;
    first.product->note = "second";

    // A step in the second instance's history, which the restore has to clear.
    frame_test::recordOneStep (second.frame->getHistory());
    ASSERT_TRUE (second.frame->getHistory().canUndo());

    ChangeCounter counter;
    second.frame->addChangeListener (&counter);

    const auto blob = stateOf (*first.frame);
    restore (*second.frame, blob);

    // The instance id is carried over as well, so the second instance becomes a copy of the first.
    EXPECT_EQ (second.frame->getId(), first.frame->getId());
    EXPECT_TRUE (second.frame->isBypassed());
    EXPECT_EQ (second.frame->getEditorWidth(), 1024);
    EXPECT_EQ (second.frame->getEditorHeight(), 700);
    EXPECT_EQ (second.product->level, 0.125);
    EXPECT_EQ (second.product->note, "second");
    EXPECT_FALSE (second.frame->getHistory().canUndo());
    // After the restore the frame is not left suspended, so processing goes on.
    EXPECT_FALSE (second.frame->isSuspended());

    // The change message is delivered asynchronously, so it is dispatched before counting.
    second.frame->dispatchPendingMessages();
    EXPECT_GE (counter.count, 1);
    second.frame->removeChangeListener (&counter);

    // Written again, the second instance gives the first one's blob.
    EXPECT_EQ (stateOf (*second.frame), blob);
}

TEST (VeskFrameState, MissingAttributesKeepTheCurrentValuesAndSizesAreClamped)
{
    Instance instance;
    auto& frame = *instance.frame;
    const auto id = frame.getId();

    // The right tag with no attributes: each missing attribute keeps its current value.
    juce::XmlElement sparse ("Testrument");
    frame.restoreStateFromXml (sparse);
    EXPECT_EQ (frame.getId(), id);
    EXPECT_EQ (frame.getEditorWidth(), 800);
    EXPECT_EQ (frame.getEditorHeight(), 600);
    EXPECT_FALSE (frame.isBypassed());

    juce::XmlElement wild ("Testrument");
    // Out-of-range sizes are clamped to the frame's limits: -40 goes up to the minimum and two
    // billion comes down to the maximum.
    wild.setAttribute ("guiw", -40);
    wild.setAttribute ("guih", 2000000000);
    // An id that does not parse leaves the current id in place.
    wild.setAttribute ("instanceid", "not an id");
    frame.restoreStateFromXml (wild);
    EXPECT_EQ (frame.getEditorWidth(), vesk::VeskFrame::minimumEditorSize);
    EXPECT_EQ (frame.getEditorHeight(), vesk::VeskFrame::maximumEditorSize);
    EXPECT_EQ (frame.getId(), id);
}

TEST (VeskFrameState, BlobsThatAreNotOurStateChangeNothing)
{
    Instance instance;
    auto& frame = *instance.frame;
    instance.product->level = 0.75;
    const auto before = stateOf (frame);

    juce::MemoryBlock foreign;
    {
        // Another tag with plausible attributes: the tag alone must cause it to be refused.
        juce::XmlElement other ("SomethingElse");
        other.setAttribute ("guiw", 300);
        other.setAttribute ("bypassed", 1);
        other.setAttribute ("instanceid", juce::Uuid().toString());
        other.setAttribute ("level", 0.0);
        juce::AudioProcessor::copyXmlToBinary (other, foreign);
    }

    // A fixed seed, so the random blob is the same on every run.
    juce::Random random (1234);
    juce::MemoryBlock noise (4096);
    random.fillBitsRandomly (noise.getData(), noise.getSize());

    // The first half of a real state, and then its eight-byte header on its own.
    juce::MemoryBlock truncated (before.getData(), before.getSize() / 2);
    juce::MemoryBlock headerOnly (before.getData(), 8);
    const juce::MemoryBlock empty;

    const std::pair<const char*, const juce::MemoryBlock*> blobs[] = {
        { "foreign XML", &foreign }, { "random bytes", &noise }, { "truncated", &truncated },
        { "header only", &headerOnly }, { "empty", &empty },
    };
    for (const auto& [why, blob] : blobs)
    {
        restore (frame, *blob);
        // Each restore leaves the written state exactly as it was before.
        EXPECT_EQ (stateOf (frame), before) << why;
    }

    // A null pointer with a size, and sizes of zero or below, are ignored.
    frame.setStateInformation (nullptr, 100);
    frame.setStateInformation (before.getData(), 0);
    frame.setStateInformation (before.getData(), -5);
    EXPECT_EQ (stateOf (frame), before);
}

// JUCE's reader of key mappings looks through every key read before for each entry, once the
// entries name commands the mappings know (the editor registers them in the Standalone's
// window). A state's first 1000 entries are taken; more are refused in one line.
TEST (VeskFrameState, KeyMappingsAreReadUpToABoundAndTheRestRefusedInOneLine)
{
    Instance instance;
    auto& frame = *instance.frame;
    juce::ApplicationCommandInfo info (42);
    info.setInfo ("something", "does something", "view", 0);
    // A registered command, so the mapping entries name a known command and JUCE actually searches
    // through them.
    frame.registerCommand (info);

    // An offset key code gives each entry index its own key.
    auto keyOf = [] (int i) { return juce::KeyPress (0x10000 + i); };
    const auto fresh = juce::AudioProcessor::getXmlFromBinary (stateOf (frame).getData(), (int) stateOf (frame).getSize());
    ASSERT_NE (fresh, nullptr);

    // The width changes in every case, which shows that the rest of each state was still read.
    int width = 600;
    for (const int entries : { 1000, 1001, 30000 })
    {
        SCOPED_TRACE (entries);
        juce::XmlElement state (*fresh);
        state.setAttribute ("guiw", ++width);
        auto* mappings = state.getChildByName ("KEYMAPPINGS");
        ASSERT_NE (mappings, nullptr);
        // Entries are prepended from the last index down, so the state lists them starting with
        // key 0.
        for (int i = entries; --i >= 0;)
        {
            auto* entry = new juce::XmlElement ("MAPPING");
            // "2a" is 42 in hexadecimal, the id of the registered command.
            entry->setAttribute ("commandId", "2a");
            entry->setAttribute ("key", "#" + juce::String::toHexString (keyOf (i).getKeyCode()));
            mappings->prependChildElement (entry);
        }
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (state, block);

        LogCatcher log;
        restore (frame, block);

        // Keys 0 and 999, within the first 1000 entries, map to the command; key 1000 was not
        // read.
        EXPECT_EQ (frame.getKeyMappings()->findCommandForKeyPress (keyOf (0)), 42);
        EXPECT_EQ (frame.getKeyMappings()->findCommandForKeyPress (keyOf (999)), 42);
        EXPECT_EQ (frame.getKeyMappings()->findCommandForKeyPress (keyOf (1000)), 0);
        if (entries == 1000)
        {
            EXPECT_TRUE (log.lines.isEmpty()) << log.lines.joinIntoString ("\n");
        }
        else
        {
            // One line for any overflow, whether 1001 entries or 30000.
            ASSERT_EQ (log.lines.size(), 1) << log.lines.joinIntoString ("\n");
            EXPECT_EQ (log.lines[0], "Quelix: the key mappings of the host's state after the first 1000 were ignored: it holds "
                                         + juce::String (entries) + ", more than the plug-in reads.");
        }
        // The rest of the state is read as ever.
        EXPECT_EQ (frame.getEditorWidth(), width);
    }
}

// JUCE's XML reader takes a text that ends inside a closing tag as if every open element were
// closed there, so a state cut at such a point parses into the part before the cut. Neither a
// block cut short nor one whose header announces a text cut short may be applied in part.
TEST (VeskFrameState, StatesCutInsideAClosingTagChangeNothing)
{
    Instance source;
    source.product->level = 0.125;
    source.product->note = "second";
    source.frame->setBypassed (true);
    source.frame->setEditorSize (300, 300);

    // An element with text inside the state, so that one closing tag comes before the rest of
    // the state.
    const auto whole = stateOf (*source.frame);
    auto xml = juce::AudioProcessor::getXmlFromBinary (whole.getData(), (int) whole.getSize());
    ASSERT_NE (xml, nullptr);
    auto* remark = new juce::XmlElement ("remark");
    remark->addTextElement ("kept for later");
    xml->insertChildElement (remark, 1);
    juce::MemoryBlock other;
    juce::AudioProcessor::copyXmlToBinary (*xml, other);

    Instance instance;
    auto& frame = *instance.frame;
    const auto before = stateOf (frame);

    const auto* bytes = static_cast<const char*> (other.getData());
    int cuts = 0;
    // Starts past the eight-byte header and stops where "</" and one more byte still fit.
    for (size_t i = 8; i + 2 < other.getSize(); ++i)
    {
        if (bytes[i] != '<' || bytes[i + 1] != '/')
            continue;

        const size_t end = i + 3; // "</" and one letter of the name
        // The block ends just after "</" and one letter of the tag name.
        const juce::MemoryBlock cut (bytes, end);
        restore (frame, cut);
        EXPECT_EQ (stateOf (frame), before) << "cut at " << end;

        juce::MemoryBlock announcingLess (other);
        // Keeps the whole text but writes end - 8 as the length at byte 4, so the header announces
        // the same cut point.
        const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) (end - 8));
        announcingLess.copyFrom (&length, 4, 4);
        restore (frame, announcingLess);
        EXPECT_EQ (stateOf (frame), before) << "header announcing " << end - 8;
        ++cuts;
    }
    // More than one closing tag was tried, so the loop really tested something.
    EXPECT_GT (cuts, 1);

    // The whole edited state is still accepted, since the extra element does not make it foreign.
    restore (frame, other);
    EXPECT_TRUE (frame.isBypassed());
}

// The host may restore on any thread while blocks run on another.
TEST (VeskFrameState, RestoreWhileProcessingOnAnotherThread)
{
    Instance source, target;
    source.product->level = 0.25;
    const auto blob = stateOf (*source.frame);
    // Prepared so that processBlock has a rate and block size to run with.
    target.frame->prepareToPlay (48000.0, 128);

    std::atomic<bool> stop { false };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 128);
        juce::MidiBuffer midi;
        while (! stop)
        {
            // As a plug-in wrapper does it: no block while processing is suspended.
            const juce::ScopedLock sl (target.frame->getCallbackLock());
            if (! target.frame->isSuspended())
                target.frame->processBlock (buffer, midi);
        }
    });

    // Many restores raise the chance that one overlaps a block.
    for (int i = 0; i < 200; ++i)
        restore (*target.frame, blob);

    stop = true;
    audio.join();
    // After all the restores the product holds the source's level.
    EXPECT_EQ (target.product->level, 0.25);
}
} // namespace

// What the frame saves it reads back the same, whatever the text holds: characters past ASCII
// are written as UTF-8, so a state of millions of them takes the bytes it was read in, not three
// times as many as character references (which a restore would refuse as too large).
TEST (VeskFrameState, TextPastAsciiComesBackTheSameAndTakesTheBytesItWasReadIn)
{
    std::string bytes;
    // 2,600,000 repetitions of a two-byte sequence, 5.2 million bytes of text.
    for (int i = 0; i < 2600000; ++i)
        bytes += "\xc3\xa9";
    const auto many = juce::String::fromUTF8 (bytes.data(), (int) bytes.size());

    // A short text with characters of several UTF-8 lengths, then the long one.
    for (const auto& note : { juce::String (juce::CharPointer_UTF8 ("caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb5 \xc2\xa0")), many })
    {
        SCOPED_TRACE (note.length());
        Instance first, second;
        first.product->note = note;
        const auto blob = stateOf (*first.frame);
        // The blob may exceed the text's UTF-8 size by less than 4096 bytes, far less than
        // character references would add.
        EXPECT_LT ((juce::int64) blob.getSize(), (juce::int64) note.getNumBytesAsUTF8() + 4096);
        // The first 16 characters appear as they are in the blob, so the text was written as
        // UTF-8.
        EXPECT_NE (std::string ((const char*) blob.getData(), blob.getSize()).find (note.substring (0, 16).toStdString()), std::string::npos);

        LogCatcher log;
        restore (*second.frame, blob);
        EXPECT_TRUE (log.lines.isEmpty()) << log.lines.joinIntoString ("\n");
        EXPECT_EQ (second.product->note, note);
        // Writing the restored state again gives the same bytes.
        EXPECT_EQ (stateOf (*second.frame), blob);
    }
}

// A state that would be written back larger than a restore reads (a text of ">", which the writer
// writes as "&gt;") is not kept: the state before it stays, with one line saying why. One just
// within the limit is kept.
TEST (VeskFrameState, AStateThatWouldBeWrittenBackTooLargeToReadIsNotKept)
{
    // Builds a binary state by hand: a four-byte marker, the text's length, an element whose note
    // text is numChars ">" characters, and a closing zero byte.
    const auto stateWithNote = [] (int numChars)
    {
        juce::MemoryOutputStream text;
        text << "<Testrument><note text=\"";
        text.writeRepeatedByte ('>', (size_t) numChars);
        text << "\"/></Testrument>";
        juce::MemoryBlock block;
        {
            juce::MemoryOutputStream out (block, false);
            out.writeInt (0x21324356);
            out.writeInt ((int) text.getDataSize());
            out.write (text.getData(), text.getDataSize());
            out.writeByte (0);
        }
        return block;
    };

    // Each ">" is written back as four bytes, so 5 MiB of them is refused and 3 MiB is kept.
    for (const auto& [numChars, kept] : { std::pair { 5 * 1024 * 1024, false }, std::pair { 3 * 1024 * 1024, true } })
    {
        SCOPED_TRACE (numChars);
        Instance instance;
        instance.product->note = "before";
        const auto block = stateWithNote (numChars);

        LogCatcher log;
        restore (*instance.frame, block);
        if (kept)
        {
            EXPECT_EQ (instance.product->note.length(), numChars);
            EXPECT_TRUE (log.lines.isEmpty()) << log.lines.joinIntoString ("\n");
            const auto written = stateOf (*instance.frame);
            // The written blob stays within maxBinaryXmlBytes plus the 8-byte header and the
            // closing zero byte.
            EXPECT_LE ((juce::int64) written.getSize(), vesk::maxBinaryXmlBytes + 9);
        }
        else
        {
            // The note from before the restore is kept, which shows that the whole state was
            // dropped.
            EXPECT_TRUE (instance.product->note == "before") << "a note of " << instance.product->note.length() << " characters";
            ASSERT_EQ (log.lines.size(), 1);
            EXPECT_TRUE (log.lines[0].contains ("the host's state was ignored: written back it would take")) << log.lines[0];
        }
    }
}
