/*
 * Tests SimpleProduct<Preset>, which gives a product a preset list named after the product and
 * applies to the product any preset that becomes current. PresetProduct keeps its whole state in
 * one number, level, and writes it into both presets and the frame's state through saveMembers and
 * restoreMembers. Instance builds a frame, constructs the product on it and takes a reference to
 * the product's list. The tests follow a preset becoming current, a state blob carrying the
 * current preset file into another instance, and a preset load recorded as one undoable step.
 */
#include <gtest/gtest.h>

#include "frame/SimpleProduct.h"
#include "frame/VeskFrame.h"
#include "framework/objects/XmlNumbers.h"

using namespace vesk;

namespace
{
// A product with presets whose state is one number, written into its presets the way the
// instrument writes its members.
class PresetProduct : public SimpleProduct<Preset>
{
public:
    explicit PresetProduct (VeskFrame* frame) : SimpleProduct<Preset> (frame, "Presetrument") {}

    juce::String getClassTag() const override { return "presetproduct"; }
    // restoreMembers falls back to the current level when the attribute is missing, so a sparse
    // element changes nothing.
    void saveMembers (juce::XmlElement* own, int) override { setXmlNumber (*own, "level", level); }
    void restoreMembers (juce::XmlElement* own, int, VeskHistory*) override { level = own->getDoubleAttribute ("level", level); }

    Preset* createPreset() override
    {
        auto* preset = SimpleProduct<Preset>::createPreset();
        // The base preset is created first and the level is then added to its element.
        saveMembers (&preset->getElement(), 1);
        return preset;
    }

    void prepareToPlay (double, int) override {}
    void releaseResources() override {}

    double level = 0.5;
};

struct Instance
{
    std::unique_ptr<VeskFrame> frame = std::make_unique<VeskFrame>();
    // The product is not deleted here, because the frame deletes its product; members are built in
    // order, so the frame already exists.
    PresetProduct* product = new PresetProduct (frame.get());
    // Dereferenced without a check, since this product's list is expected to exist as soon as it
    // is constructed.
    PresetListBase& list = *product->getPresetList();
};
} // namespace

TEST (SimpleProduct, OwnsAListBuiltOnTheProduct)
{
    Instance a;
    EXPECT_EQ (a.list.getName(), "Presetrument");
    EXPECT_EQ (a.list.getFactoryFolder(), getCommonDataFolder().getChildFile ("Presetrument/presets"));
    EXPECT_EQ (a.list.getUserFolder(), getUserDataFolder().getChildFile ("Presetrument/presets"));

    // The product is the list's listener: a preset that becomes current is applied to it.
    Preset p ("Presetrument", 1.7);
    p.getElement().setAttribute ("level", 0.25);
    // The list takes the copy and the product applies the preset's level at once, giving 0.25.
    a.list.setCurrentPreset (std::make_unique<Preset> (p), nullptr);
    EXPECT_EQ (a.product->level, 0.25);
}

TEST (SimpleProduct, StateAndPresetFilesReachTheProduct)
{
    juce::TemporaryFile folder;
    const auto user = folder.getFile().getChildFile ("user");

    Instance a;
    // The preset folders are moved under the temporary path, so nothing is written to the real
    // data folders.
    a.list.setPresetFolders (folder.getFile().getChildFile ("factory"), user);
    a.product->level = 0.8;
    ASSERT_NE (a.list.savePresetToFile (user.getChildFile ("bright")), nullptr);
    a.product->level = 0.9; // edited after saving

    juce::MemoryBlock blob;
    a.frame->getStateInformation (blob);

    Instance b;
    b.frame->setStateInformation (blob.getData(), (int) blob.getSize());
    // The state carries the live level 0.9, not the saved preset's 0.8, together with the file of
    // the current preset.
    EXPECT_EQ (b.product->level, 0.9);
    EXPECT_EQ (b.list.getCurrentPresetName(), "bright");
    EXPECT_EQ (b.list.getCurrentPresetFile(), user.getChildFile ("bright.xml"));
    // The level differs from the saved preset, so the current preset counts as changed.
    EXPECT_FALSE (b.list.isCurrentPresetUnchanged());

    // Loading the file is one step in the frame's history; undo brings the edit back.
    auto& history = b.frame->getHistory();
    history.beginNewTransaction ("change preset");
    // The history owns the change, which loads the file and applies 0.8 immediately.
    history.perform (new PresetListBase::UndoablePresetChange (b.list, user.getChildFile ("bright.xml")));
    EXPECT_EQ (b.product->level, 0.8);
    // Whether the preset is unchanged is updated by a posted message, so pending messages are
    // dispatched before the check.
    history.dispatchPendingMessages();
    EXPECT_TRUE (b.list.isCurrentPresetUnchanged());

    history.undo();
    // Undo brings back the edited level, while the current file stays the loaded one.
    EXPECT_EQ (b.product->level, 0.9);
    EXPECT_EQ (b.list.getCurrentPresetFile(), user.getChildFile ("bright.xml"));

    // The folder tree built at the temporary path is removed explicitly.
    folder.getFile().deleteRecursively();
}
