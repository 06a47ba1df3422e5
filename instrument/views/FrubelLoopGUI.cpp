/*
 * Builds the zoomable sample view by stacking the loop view over the part view at the same bounds.
 * It keeps the zoom's widest fit in step with the sample's length and the viewport's width. Each
 * change of the part swaps in its new overview and reruns the layout, so the fit width is
 * recomputed whenever the sample changes.
 */
#include "instrument/views/FrubelLoopGUI.h"

#include "instrument/sample/AudioDataOverviewImage.h"
#include "instrument/sample/AudioDataPart.h"
#include "instrument/sample/AudioPart.h"
#include "instrument/timeline/Loop.h"

namespace vesk
{
FrubelLoopGUI::FrubelLoopGUI (AudioPart* p, Loop* l)
    : zoomed (this, true),
      loopView (l),
      partView (p),
      part (p),
      loop (l)
{
    addAndMakeVisible (partView);
    addAndMakeVisible (loopView);

    if (p != nullptr)
        p->addChangeListener (this);

    // The loop view takes clicks only on its markers and regions; those on the sample area
    // below reach it as a listener.
    loopView.setInterceptsMouseClicks (false, true);
    partView.addMouseListener (&loopView, false);

    zoomed.setFitWidth (computeFitWidth());
    zoomed.setFitHeight (1.0f);
}

FrubelLoopGUI::~FrubelLoopGUI()
{
    partView.removeMouseListener (&loopView);

    if (auto* p = part.get())
        p->removeChangeListener (this);
}

float FrubelLoopGUI::computeFitWidth() const
{
    auto* p = part.get();
    if (p == nullptr)
        return 1.0f;

    int viewportWidth = 0;
    // Before the view has a parent, the width of the primary display's user area is used instead.
    if (auto* parent = getParentComponent())
        viewportWidth = parent->getWidth();
    else if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        viewportWidth = display->userArea.getWidth();

    if (viewportWidth < 1)
        return 1.0f;

    // Example: 48000 frames in a 960-pixel parent give 48000 / 960 × 5 = 250; a sample with fewer
    // frames than a fifth of the viewport's pixels gives 1.
    return juce::jmax (1.0f, (float) (p->getLength() / viewportWidth * pixelsPerFrameAtMostZoom));
}

void FrubelLoopGUI::resized()
{
    zoomed.setFitWidth (computeFitWidth());
    partView.setBounds (getLocalBounds());
    loopView.setBounds (getLocalBounds());
}

void FrubelLoopGUI::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (auto* p = part.get())
        partView.getWaveView().setOverview (p->getOverview());

    // resized recomputes the fit width, since the new sample's length may differ from the old one.
    resized();
}
} // namespace vesk
