/*
 * Shows a Scratcher in the instrument editor. The constructor binds the time slider to the
 * engine's time parameter, binds the loop view to its part and loop, puts the loop view's zoomed
 * content into the zoomer, and registers for the engine's change messages. The destructor undoes
 * that registration through a weak reference, because the engine may already be gone.
 */
#include "instrument/views/ScratcherGUI.h"

#include "framework/gui/FrubelLook.h"
#include "instrument/engine/Scratcher.h"

namespace vesk
{
ScratcherGUI::ScratcherGUI (Scratcher& s)
    : scratcher (&s),
      timeSlider (1, &s.getTime(), {}, false),
      loopView (&s.getPart(), &s.getLoop()),
      resizer (this, nullptr)
{
    addAndMakeVisible (zoomer);
    addAndMakeVisible (timeSlider);
    addAndMakeVisible (resizer);

    zoomer.setZoomedComponent (&loopView.getZoomed(), false);
    s.addChangeListener (this);
}

ScratcherGUI::~ScratcherGUI()
{
    if (auto* s = scratcher.get())
        s->removeChangeListener (this);

    // Detaches the loop view's content so that the zoomer no longer refers to it; the false flag
    // means the zoomer never owned it.
    zoomer.setZoomedComponent (nullptr, false);
}

void ScratcherGUI::resized()
{
    const auto w = getWidth(), h = getHeight();
    // The jmax keeps the zoomer's height at zero, not negative, when the view is shorter than one
    // slider row.
    zoomer.setBounds (0, 0, w, juce::jmax (0, h - rowHeight));
    timeSlider.setBounds (0, h - rowHeight, w, rowHeight);
    resizer.setBounds (0, 0, w, h);
}
} // namespace vesk
