/*
 * Shows one square slider per element parameter in a grid sized by cellSide. The sliders are
 * rebuilt in full on each change message of the element.
 */
#include "dsp/views/MultiFXEditor.h"

#include "dsp/MultiFXChainElement.h"
#include "parameters/views/ParameterSlider.h"

namespace vesk
{
MultiFXEditor::MultiFXEditor (MultiFXChainElement* e) : element (e)
{
    if (e != nullptr)
        e->addChangeListener (this);

    // Runs once at construction so the sliders exist before the first layout.
    changeListenerCallback (e);
}

MultiFXEditor::~MultiFXEditor()
{
    if (auto* e = element.get())
        e->removeChangeListener (this);
}

void MultiFXEditor::changeListenerCallback (juce::ChangeBroadcaster*)
{
    auto* e = element.get();
    if (e == nullptr)
        return;

    // All earlier sliders are deleted here, so pointers from getSlider are stale after any change.
    sliders.clear();

    for (auto* p : e->getParameters())
        addAndMakeVisible (sliders.add (new ToolbarSlider (0, p, {}, false)));

    resized();
}

int MultiFXEditor::cellSide (int n, int width, int height)
{
    if (n <= 0)
        return 0;

    const int rows = n < 3 ? 1 : 3;
    // For example, 7 sliders in 300x90 give three rows and 7/3 = 2 columns, so the side is min(30,
    // 150) = 30.
    const int columns = n < 3 ? n : n / 3;
    return juce::jmin ((int) ((double) height / rows), (int) ((double) width / columns));
}

void MultiFXEditor::resized()
{
    const int n = sliders.size();
    if (n == 0)
        return;

    const int w = getWidth();
    const int side = cellSide (n, w, getHeight());
    int x = 0, y = 0;

    for (auto* slider : sliders)
    {
        slider->setBounds (x, y, side, side);
        x += side;

        // A new row starts only when the next cell would pass the width, so 7 cells of 30 in width
        // 300 stay on one row.
        if (x + side > w)
        {
            x = 0;
            y += side;
        }
    }
}
} // namespace vesk
