#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "framework/objects/HistorySource.h"
#include "framework/objects/LockSource.h"
#include "parameters/views/ParameterSlider.h"

#include <memory>

namespace vesk
{
// The small floating panel an icon slider opens: a title with the parameter's display name over
// a slider that shows the value. It lives outside the opener's component tree, so it hands its
// slider the lock and the undo history found from the opener. Dragging the title moves the
// panel's parent (the pop-up window that holds it).
class ParameterPopup : public juce::Component,
                       public juce::Button::Listener,
                       public LockSource,
                       public HistorySource
{
public:
    // Shows the pop-up for the parameter at the opener: the one already shown for the same
    // parameter is kept and placed again, any other is replaced. With editText the pop-up's
    // slider opens its text editor and the pop-up stays while the value is typed.
    static void show (Parameter* parameter, juce::Component* opener, bool editText);

    ParameterPopup (Parameter* parameter, juce::Component* opener);
    ~ParameterPopup() override;

    // Sizes the panel to its title or value text, whichever is wider, plus 10 pixels; two rows
    // high. Later changes of the texts do not resize it.
    void updateSize();

    ParameterSlider& getSlider() { return slider; }
    juce::Label& getTitle() { return title; }
    juce::Component* getOpener() const { return opener.getComponent(); }

    void mouseMove (const juce::MouseEvent&) override {}
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;

    // The lock and history found from the opener (the defaults once it is gone).
    juce::CriticalSection& getLock() override;
    VeskHistory* getHistory() override;

private:
    juce::Label title;
    ParameterSlider slider;
    juce::DrawableButton expandButton { "expand", juce::DrawableButton::ImageOnButtonBackground };
    juce::ComponentDragger dragger;
    std::unique_ptr<juce::Component> extension;
    juce::Component::SafePointer<juce::Component> opener;
    juce::WeakReference<Parameter> parameter;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterPopup)
};
} // namespace vesk
