#include "tests/frame/views/EditorFixtures.h"

#include "frame/VeskStudioFrame.h"
#include "frame/views/FrameToolbar.h"
#include "frame/views/PresetListGUI.h"
#include "framework/objects/XmlNumbers.h"

#include <atomic>
#include <thread>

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
        return preset;
    }

    void applyPreset (vesk::PresetListBase*, juce::XmlElement* preset, vesk::VeskHistory*) override
    {
        if (preset != nullptr)
            value = preset->getDoubleAttribute ("value");
    }

    std::atomic<double> value { 0.0 };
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

    std::atomic<bool> restoring { true };
    std::thread host ([&] {
        for (int i = 0; i < 200; ++i)
        {
            const auto& state = i % 2 == 0 ? first : second;
            open.frame->setStateInformation (state.getData(), (int) state.getSize());
        }
        restoring = false;
    });

    // The bar refreshes on the list's change messages, and once more on every turn.
    int refreshes = 0;
    while (restoring)
    {
        vesk::test::pumpPending();
        open.bar->changeListenerCallback (nullptr);
        ++refreshes;
    }
    host.join();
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
