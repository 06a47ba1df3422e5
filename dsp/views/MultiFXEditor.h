#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vesk
{
class MultiFXChainElement;
class ToolbarSlider;

// The element's full editor: one square slider per parameter in a grid, rebuilt from the
// element's parameters on every change message of the element.
class MultiFXEditor : public juce::Component, public juce::ChangeListener
{
public:
    explicit MultiFXEditor (MultiFXChainElement* element);
    ~MultiFXEditor() override;

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void resized() override;

    int getNumSliders() const noexcept { return sliders.size(); }
    ToolbarSlider* getSlider (int index) const noexcept { return sliders[index]; }

    // The side of the grid's square cells for n sliders in a w x h area: three rows of n / 3
    // cells at most, so wide areas wrap into more, shorter rows; fewer than three parameters
    // take one row.
    static int cellSide (int n, int width, int height);

private:
    juce::OwnedArray<ToolbarSlider> sliders;
    juce::WeakReference<MultiFXChainElement> element;

    JUCE_DECLARE_NON_COPYABLE (MultiFXEditor)
};
} // namespace vesk
