/*
 * Builds one ToolbarSlider per product parameter each time changeListenerCallback runs (first from
 * the constructor) and stacks the sliders in rows of equal height.
 */
#include "frame/views/ParameterSourceGUI.h"

#include "frame/Product.h"
#include "parameters/views/ParameterSlider.h"

namespace vesk
{
ParameterSourceGUI::ParameterSourceGUI (Product* productToShow)
    : product (productToShow)
{
    changeListenerCallback (nullptr);
}

ParameterSourceGUI::~ParameterSourceGUI() = default;

void ParameterSourceGUI::changeListenerCallback (juce::ChangeBroadcaster*)
{
    sliders.clear();

    if (auto* p = product.get())
    {
        // Counting down adds the last parameter first, so it lands in row 0 at the top.
        for (int i = p->getNumParameters(); --i >= 0;)
        {
            auto* slider = sliders.add (new ToolbarSlider (i, p->getParameter (i), juce::String(), false));
            addAndMakeVisible (slider);
        }
    }

    resized();
}

void ParameterSourceGUI::resized()
{
    const int n = sliders.size();
    if (n == 0)
        return;

    // Integer division: a height of 100 with 3 sliders gives rows of 33, and the last pixel stays
    // empty.
    const int h = getHeight() / n;
    for (int k = 0; k < n; ++k)
        sliders.getUnchecked (k)->setBounds (0, k * h, getWidth(), h);
}
} // namespace vesk
