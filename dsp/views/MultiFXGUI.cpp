/*
 * Shows sliders for the element's toolbar parameters, plus a "..." button when the element has
 * more parameters than that. Both are rebuilt on each change message of the element. The
 * constructor calls the element's showSlot and the destructor its hideSlot, so the calls pair with
 * the row's lifetime. The button's click toggles the element's slot.
 */
#include "dsp/views/MultiFXGUI.h"

#include "dsp/MultiFXChainElement.h"
#include "framework/gui/FrubelLook.h"
#include "parameters/views/ParameterSlider.h"

namespace vesk
{
MultiFXGUI::MultiFXGUI (MultiFXChainElement* e, bool isHorizontal)
    : horizontal (isHorizontal), moreButton ("..."), element (e)
{
    if (e != nullptr)
    {
        e->addChangeListener (this);
        e->showSlot();
    }

    moreButton.setButtonText ("...");
    moreButton.addListener (this);
    addAndMakeVisible (moreButton);

    changeListenerCallback (e);
}

MultiFXGUI::~MultiFXGUI()
{
    moreButton.removeListener (this);

    if (auto* e = element.get())
    {
        e->hideSlot();
        e->removeChangeListener (this);
    }
}

void MultiFXGUI::changeListenerCallback (juce::ChangeBroadcaster*)
{
    auto* e = element.get();
    if (e == nullptr)
        return;

    sliders.clear();

    const auto shown = e->getToolbarParameters();
    // The button appears only when some parameters are not on the row.
    moreButton.setVisible (shown.size() < e->getParameters().size());

    for (auto* p : shown)
        addAndMakeVisible (sliders.add (new ToolbarSlider (0, p, {}, false)));

    resized();
}

void MultiFXGUI::buttonClicked (juce::Button* button)
{
    if (button == &moreButton)
        if (auto* e = element.get())
            e->toggleSlot (this);
}

void MultiFXGUI::resized()
{
    const int n = sliders.size();
    if (n == 0)
        return;

    const int w = getWidth();

    if (! horizontal)
    {
        for (int k = 0; k < n; ++k)
            sliders.getUnchecked (k)->setBounds (0, rowHeight * (k + 1), w, rowHeight);
        return;
    }

    const int h = getHeight();
    // A visible button takes one more equal cell at the right. With w 300 and four sliders, each
    // cell is 60 and the button sits at 240.
    const int cell = moreButton.isVisible() ? w / (n + 1) : w / n;

    for (int k = 0; k < n; ++k)
        sliders.getUnchecked (k)->setBounds (k * cell, 0, cell, h);

    if (moreButton.isVisible())
        moreButton.setBounds (w - cell, 0, cell, h);
}
} // namespace vesk
