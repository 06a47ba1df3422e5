/*
 * Checks that a frame whose product keeps presets writes the preset list's element into the host
 * state between the key mappings and the parameters. It also checks that a second frame restores
 * the product from that element without leaving an undo step. The second test saves a preset under
 * each name from savedTextNames and makes it current. It then checks that the file's path comes
 * back byte for byte through getStateInformation and setStateInformation, along with the product's
 * level.
 */
#include "tests/frame/FrameTestProduct.h"
#include "tests/frame/TemporaryHome.h"

#include "frame/Preset.h"
#include "frame/SimpleProduct.h"
#include "framework/objects/XmlNumbers.h"
#include "tests/support/PathBytes.h"

#include <gtest/gtest.h>

namespace
{
// A product that keeps presets, as the instrument does: its presets carry its own members.
class PresetProduct : public vesk::SimpleProduct<vesk::Preset>
{
public:
    // XmlAble can be initialised here only because it is a virtual base, which the most derived
    // class must construct; its tag matches getClassTag.
    PresetProduct (vesk::VeskFrame* frame, const juce::String& name)
        : vesk::XmlAble ("presetproduct"),
          vesk::SimpleProduct<vesk::Preset> (frame, name)
    {
    }

    juce::String getClassTag() const override { return "presetproduct"; }
    void saveMembers (juce::XmlElement* own, int) override { vesk::setXmlNumber (*own, "level", level); }
    void restoreMembers (juce::XmlElement* own, int, vesk::VeskHistory*) override { level = own->getDoubleAttribute ("level", level); }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}

    // Writes level into the preset's own element through saveMembers, so a preset carries the same
    // attribute that restoreMembers reads back.
    vesk::Preset* createPreset() override
    {
        auto* preset = new vesk::Preset (getName(), (double) getVersion());
        saveMembers (&preset->getElement(), 1);
        return preset;
    }

    // The one saved value; the tests move it away from 0.5 to tell which state a frame ended up
    // with.
    double level = 0.5;
};

using Instance = frame_test::Instance<vesk::VeskFrame, PresetProduct>;

// Reads the frame's binary host state back as XML; JUCE returns null when the block holds no XML.
std::unique_ptr<juce::XmlElement> stateXml (vesk::VeskFrame& frame)
{
    juce::MemoryBlock block;
    frame.getStateInformation (block);
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

TEST (VeskFrameStateWithPresets, HoldsThePresetListElementAndRestoresTheProductThroughIt)
{
    const TemporaryHome home;
    Instance first ("Presetrument"), second ("Presetrument");
    first.product->level = 0.25;

    auto state = stateXml (*first.frame);
    ASSERT_NE (state, nullptr);

    // The preset list's own element sits between the key mappings and the host parameters.
    const auto listTag = first.product->getPresetList()->getTagName();
    juce::StringArray children;
    for (auto* child : state->getChildIterator())
        children.add (child->getTagName());
    // The joined tags must match exactly, so no other element may appear at the top level.
    EXPECT_EQ (children.joinIntoString (" "), "KEYMAPPINGS " + listTag + " parameters");

    auto* list = state->getChildByName (listTag);
    ASSERT_NE (list, nullptr);
    EXPECT_EQ (list->getStringAttribute ("type"), "Presetrument");
    ASSERT_NE (list->getChildByName ("preset"), nullptr);
    EXPECT_EQ (list->getChildByName ("preset")->getStringAttribute ("level"), "0.25");
    // No preset was made current, so the state's preset carries the placeholder name.
    EXPECT_EQ (list->getChildByName ("preset")->getStringAttribute ("name"), "(select preset)");

    // A step is recorded first, so that canUndo being false afterwards shows the restore cleared
    // the history rather than that it was empty all along.
    frame_test::recordOneStep (second.frame->getHistory());
    second.frame->restoreStateFromXml (*state);
    EXPECT_EQ (second.product->level, 0.25);
    EXPECT_FALSE (second.frame->getHistory().canUndo());

    // Without the key mappings in front, the preset still comes back.
    state->removeChildElement (state->getChildByName ("KEYMAPPINGS"), true);
    // A new value shows that the second restore read the preset again rather than keeping 0.25.
    state->getChildByName (listTag)->getChildByName ("preset")->setAttribute ("level", 0.75);
    second.frame->restoreStateFromXml (*state);
    EXPECT_EQ (second.product->level, 0.75);
}

// The current preset file comes back from a host state as the same bytes, whatever text its name
// holds: it is saved as it stands, as every earlier state holds it.
TEST (VeskFrameStateWithPresets, TheCurrentPresetFileComesBackAsTheSameBytes)
{
    using namespace vesk::test;
    const TemporaryHome home;
    Instance first ("Presetrument"), second ("Presetrument");
    auto& list = *first.product->getPresetList();
    ASSERT_TRUE (list.getUserFolder().createDirectory());

    // Each pass adds 0.125 to level (0.625, then 0.75, and so on), so every restore must bring
    // back a value different from the last.
    for (const auto& name : savedTextNames())
    {
        SCOPED_TRACE (printable (name));
        const juce::File file (juce::String::fromUTF8 ((bytesOf (list.getUserFolder()) + "/" + name + ".xml").c_str()));
        first.product->level += 0.125;
        std::unique_ptr<vesk::Preset> preset (first.product->createPreset());
        ASSERT_TRUE (vesk::writePresetXml (preset->getElement(), file));
        list.setCurrentPreset (std::make_unique<vesk::Preset> (file), nullptr);
        // Bytes are compared rather than juce::File objects, so any change in how the name is
        // encoded shows up.
        ASSERT_EQ (bytesOf (list.getCurrentPresetFile()), bytesOf (file));

        juce::MemoryBlock block;
        first.frame->getStateInformation (block);
        const auto state = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
        // The current file's path is kept in the list element's lastfile attribute.
        const auto saved = state->getChildByName (list.getTagName())->getStringAttribute ("lastfile");
        EXPECT_EQ (saved, file.getFullPathName());

        second.frame->setStateInformation (block.getData(), (int) block.getSize());
        auto& restored = *second.product->getPresetList();
        EXPECT_EQ (bytesOf (restored.getCurrentPresetFile()), bytesOf (file));
        // The restored file must also be one the second list found on disk, not just a remembered
        // path.
        EXPECT_TRUE (restored.getPresetFiles().contains (restored.getCurrentPresetFile().getFullPathName()));
        EXPECT_EQ (second.product->level, first.product->level);
    }
}
} // namespace
