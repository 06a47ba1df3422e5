#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vesk
{
class Product;

// A plain panel with one slider per parameter of a product, stacked in rows of equal height,
// the product's last parameter at the top. It shows the parameters the product offered when it
// was built; it does not listen to the product.
class ParameterSourceGUI : public juce::Component,
                           public juce::ChangeListener
{
public:
    explicit ParameterSourceGUI (Product* product);
    ~ParameterSourceGUI() override;

    // Makes the sliders again from the product's parameters; none once the product is gone.
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    int getNumSliders() const { return sliders.size(); }
    juce::Component* getSlider (int index) const { return sliders[index]; }

    void resized() override;

private:
    juce::OwnedArray<juce::Component> sliders;
    juce::WeakReference<Product> product;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterSourceGUI)
};
} // namespace vesk
