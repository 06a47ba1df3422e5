#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vesk
{
class MultiFXChainElement;
class ToolbarSlider;

// The element's parameter row: a slider for each of its first five parameters and, when it has
// more, a "..." button that shows or hides the element's full editor in its layout slot. As a
// column the sliders stack one row height each below a free top row, without the button.
class MultiFXGUI : public juce::Component,
                   public juce::ChangeListener,
                   public juce::Button::Listener
{
public:
    MultiFXGUI (MultiFXChainElement* element, bool horizontal);
    ~MultiFXGUI() override;

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void buttonClicked (juce::Button* button) override;
    void resized() override;

    int getNumSliders() const noexcept { return sliders.size(); }
    ToolbarSlider* getSlider (int index) const noexcept { return sliders[index]; }
    juce::TextButton& getMoreButton() noexcept { return moreButton; }

private:
    bool horizontal;
    juce::TextButton moreButton;
    juce::OwnedArray<ToolbarSlider> sliders;
    juce::WeakReference<MultiFXChainElement> element;

    JUCE_DECLARE_NON_COPYABLE (MultiFXGUI)
};
} // namespace vesk
