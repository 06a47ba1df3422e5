#pragma once

#include "frame/views/MiniHistoryGUI.h"
#include "framework/gui/FrubelLook.h"
#include "framework/gui/SVGIcon.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace vesk
{
class PresetListGUI;
class VeskFrame;

// The strip at the top of the editor: power (the frame's bypass), the gear (the product's
// settings page shown over the content view), the undo panel, the product's preset bar when it
// has a preset list, and the logo at the right end. One row high, or two when the preset bar
// does not fit beside the buttons.
class FrameToolbar : public juce::Component,
                     public juce::Button::Listener,
                     public juce::ChangeListener
{
public:
    // Width of the preset bar when it shares the row with the buttons.
    static constexpr int presetBarWidth = 8 * columnUnit;

    // frame must outlive the toolbar.
    explicit FrameToolbar (VeskFrame* frame);
    ~FrameToolbar() override;

    // The toolbar height for a width: 18, or 36 when a preset bar exists and the width is at
    // most 288. A width of 0 stands for the parent's width (without a parent, the main display's
    // width); when that is unknown too, the answer is 18.
    int getHeightForWidth (int width) const;

    void parentHierarchyChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    IconButton& getPowerButton() { return power; }
    IconButton& getGearButton() { return gear; }
    IconButton& getLogoButton() { return logo; }
    MiniHistoryGUI& getUndoPanel() { return undoPanel; }
    PresetListGUI* getPresetBar() const { return presetBar.get(); }
    // The settings page while it exists (it is shown, or was and has not been deleted yet).
    juce::Component* getSettingsPanel() const { return settingsPanel.get(); }

private:
    void toggleSettings();
    const void* getProductOwner() const;

    VeskFrame* frame;
    MiniHistoryGUI undoPanel;
    std::unique_ptr<PresetListGUI> presetBar;
    juce::WeakReference<juce::Component> settingsPanel;
    IconButton gear { "gear", {} };
    IconButton logo { "logo", {} };
    IconButton power { "power", {} };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FrameToolbar)
};
} // namespace vesk
