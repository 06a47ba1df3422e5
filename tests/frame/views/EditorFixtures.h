#pragma once

#include "tests/frame/FrameTestProduct.h"
#include "tests/support/MessagePump.h"

#include "frame/PresetList.h"
#include "frame/views/VeskFrameGUI.h"

#include <gtest/gtest.h>

#include <thread>

namespace frame_test
{
// The test product with the editor parts a test asks for: a plain content view of a given size
// (none: no content view), the framework's toolbar and help bar or none, and optionally a preset
// list over folders of its own.
class EditorTestProduct : public TestProduct
{
public:
    struct Parts
    {
        bool content = true;
        juce::Rectangle<int> contentSize {};
        bool toolbar = true;
        bool helpBar = true;
        bool presets = false;
    };

    EditorTestProduct (vesk::VeskFrame* frame, Parts partsToMake);
    ~EditorTestProduct() override;

    std::unique_ptr<juce::Component> createGUI() override;
    std::unique_ptr<juce::Component> createStatusBar() override;
    std::unique_ptr<juce::Component> createToolbar() override;
    vesk::PresetListBase* getPresetList() override { return presetList.get(); }

    // A preset holds the product's own members too, so that edits of "level" show as changes.
    vesk::Preset* createPreset() override;

    // Restores "level" through the history when one is given, as a product records what a
    // preset changes.
    void restoreMembers (juce::XmlElement* own, int mode, vesk::VeskHistory* history) override;

    // Sets "level" as one undo step named name in the frame's history.
    void editLevel (double newLevel, const juce::String& name = "level");

    Parts parts;
    juce::TemporaryFile folders;
    std::unique_ptr<vesk::PresetList<vesk::Preset>> presetList;
};

// A frame with that product and, once open() is called, its editor inside a plain parent
// component (as a host's window would hold it) of the editor's size.
struct EditorInstance
{
    explicit EditorInstance (EditorTestProduct::Parts parts = {});
    ~EditorInstance();

    vesk::VeskFrameGUI& open();

    std::unique_ptr<vesk::VeskFrame> frame;
    EditorTestProduct* product;
    juce::Component parent;
    std::unique_ptr<vesk::VeskFrameGUI> editor;
};

// Runs action on this (the message) thread while another thread holds lock, and checks that
// the action waited for it: done() must stay false while the lock is held and be true after.
void expectWaitsForLock (juce::CriticalSection& lock, const std::function<void()>& action,
                         const std::function<bool()>& done);

// Answers the alert window shown now with its button of the given result (1: OK, 0: Cancel) and
// delivers the answer. False when no alert window is shown.
bool answerAlert (int result);

// Paints component into build/test-output/<name>.png; answers the picture.
juce::Image savePicture (juce::Component& component, const juce::String& name);
} // namespace frame_test
