#include "tests/frame/views/EditorFixtures.h"

#include "frame/VeskStudioFrame.h"
#include "frame/views/FrameToolbar.h"
#include "frame/views/PresetListGUI.h"
#include "framework/objects/XmlNumbers.h"
#include "tests/frame/TemporaryHome.h"
#include "tests/support/LockProbe.h"
#include "tests/support/TakingTurns.h"

#include <atomic>

using namespace frame_test;

namespace
{
// The editor's test product with a state of one atomic value: what a host's restore on its own
// thread and the editor's reads of the state share is then the preset list alone.
class AtomicStateProduct : public EditorTestProduct
{
public:
    using EditorTestProduct::EditorTestProduct;

    vesk::Preset* createPreset() override
    {
        auto* preset = new vesk::Preset (getName(), (double) getVersion());
        vesk::setXmlNumber (preset->getElement(), "value", value.load());
        ++presetsMade;
        return preset;
    }

    void applyPreset (vesk::PresetListBase*, juce::XmlElement* preset, vesk::VeskHistory*) override
    {
        if (whileApplying)
            whileApplying();
        if (preset != nullptr)
            value = preset->getDoubleAttribute ("value");
    }

    std::atomic<double> value { 0.0 };
    std::atomic<int> presetsMade { 0 };
    // Called on the applying thread before a preset is applied.
    std::function<void()> whileApplying;
};

// The frame of the product with its editor open, as a host holds it.
struct OpenEditor
{
    OpenEditor()
    {
        vesk::VeskFrameGUI::setOpenGLEnabled (false);
        editor = std::make_unique<vesk::VeskFrameGUI> (*frame);
        parent.setSize (editor->getWidth(), editor->getHeight());
        parent.addAndMakeVisible (*editor);
        bar = dynamic_cast<vesk::FrameToolbar*> (editor->getToolbar())->getPresetBar();
    }

    ~OpenEditor()
    {
        editor.reset();
        frame.reset();
    }

    vesk::PresetListBase& list() { return *product->presetList; }

    // A host state whose current preset is a file of the given name holding value.
    juce::MemoryBlock stateWithPresetFile (const juce::String& name, double value)
    {
        product->value = value;
        std::unique_ptr<vesk::Preset> preset (product->createPreset());
        preset->setName (name);
        const auto file = list().getUserFolder().getChildFile (name + ".xml");
        EXPECT_TRUE (file.getParentDirectory().createDirectory());
        EXPECT_TRUE (vesk::writePresetXml (preset->getElement(), file));
        list().setCurrentPreset (std::make_unique<vesk::Preset> (file), nullptr);

        juce::MemoryBlock block;
        frame->getStateInformation (block);
        return block;
    }

    std::unique_ptr<vesk::VeskFrame> frame = std::make_unique<vesk::VeskStudioFrame>();
    AtomicStateProduct* product = new AtomicStateProduct (frame.get(), { true, {}, true, true, true });
    juce::Component parent;
    std::unique_ptr<vesk::VeskFrameGUI> editor;
    vesk::PresetListGUI* bar = nullptr;
};
} // namespace

// A host may hand its state back on a thread of its own while the editor is open. The restore
// replaces the preset list's current preset and file while the preset bar, on the message thread,
// shows the current preset's name and compares the state with the current file; under the
// thread sanitizer this test shows whether the two meet unguarded.
TEST (PresetBarWhileTheHostRestores, TheBarReadsTheCurrentPresetWhileAnotherThreadReplacesIt)
{
    OpenEditor open;
    const auto first = open.stateWithPresetFile ("first", 0.25);
    const auto second = open.stateWithPresetFile ("second", 0.75);
    open.list().dispatchPendingMessages();

    // The bar refreshes on the list's change messages, and once more on every turn.
    const int refreshes = vesk::test::overlapTurns (
        200,
        [&] (int i) {
            const auto& state = i % 2 == 0 ? first : second;
            open.frame->setStateInformation (state.getData(), (int) state.getSize());
        },
        [&] {
            vesk::test::pumpPending();
            open.bar->changeListenerCallback (nullptr);
        });
    EXPECT_GT (refreshes, 1);

    // The last state restored is what the bar shows: its preset, unchanged from its file.
    vesk::test::pumpPending();
    open.frame->getHistory().dispatchPendingMessages();
    open.list().dispatchPendingMessages();
    EXPECT_EQ (open.product->value.load(), 0.75);
    EXPECT_EQ (open.bar->getNameButton().getButtonText(), "second");
    EXPECT_EQ (open.list().getCurrentPresetFile(), open.list().getUserFolder().getChildFile ("second.xml"));
    EXPECT_EQ (open.bar->getNameButton().getAlpha(), 1.0f);
}

// A restore applies the state with the state lock held, and lets it go after.
TEST (PresetBarWhileTheHostRestores, ARestoreAppliesTheStateUnderTheStateLock)
{
    OpenEditor open;
    const auto state = open.stateWithPresetFile ("first", 0.25);
    auto& stateLock = open.frame->getStateLock();

    bool heldWhileApplying = false;
    open.product->whileApplying = [&] { heldWhileApplying = vesk::test::isHeldByAnotherThread (stateLock); };
    open.frame->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_TRUE (heldWhileApplying);
    EXPECT_FALSE (vesk::test::isHeldByAnotherThread (stateLock));
}

// Every read of the whole state that the editor makes on the message thread, for a comparison or
// a copy, waits while another thread holds the state lock (as a restore does throughout); so does
// writing the state for the host. What is read is used after: the file is written once the lock
// is free.
TEST (PresetBarWhileTheHostRestores, ReadsOfTheWholeStateWaitForTheStateLock)
{
    const TemporaryHome home;
    OpenEditor open;
    open.stateWithPresetFile ("first", 0.25);
    auto& list = open.list();
    const auto first = list.getUserFolder().getChildFile ("first.xml");
    const auto saved = list.getUserFolder().getChildFile ("saved.xml");
    const auto defaultFile = open.product->getDefaultFile();

    int before = 0;
    const auto presetMade = [&] { return open.product->presetsMade.load() > before; };
    std::unique_ptr<vesk::PresetListBase::UndoablePresetChange> step;
    juce::MemoryBlock hostState;

    struct Read
    {
        const char* what;
        std::function<void()> action;
        std::function<bool()> done;
    };
    const Read reads[] = {
        { "the preset bar's state test",
          [&] {
              list.setPresetFolders (list.getFactoryFolder(), list.getUserFolder());
              open.bar->changeListenerCallback (nullptr);
          },
          presetMade },
        { "a snapshot", [&] { list.takeSnapshot(); }, [&] { return list.getSnapshots().size() == 1; } },
        { "saving a preset", [&] { list.savePresetToFile (saved); }, [&] { return saved.existsAsFile(); } },
        { "a preset step's undo record",
          [&] { step = std::make_unique<vesk::PresetListBase::UndoablePresetChange> (list, first); },
          presetMade },
        { "the host's state", [&] { open.frame->getStateInformation (hostState); }, [&] { return hostState.getSize() > 0; } },
        { "the default state", [&] { open.product->writeDefaultFile(); }, [&] { return defaultFile.getSize() > 0; } },
    };

    for (const auto& read : reads)
    {
        SCOPED_TRACE (read.what);
        before = open.product->presetsMade.load();
        expectWaitsForLock (open.frame->getStateLock(), read.action, read.done);
    }
}
