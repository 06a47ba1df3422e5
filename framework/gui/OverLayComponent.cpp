/*
 * Builds the panel a slot source shows: a title row with a label and a square close button, and
 * the source's content filling the rest. The constructor adds the three children and sets the
 * title once from the source. changeListenerCallback sets it again whenever called, and the close
 * button only hides the panel.
 */
#include "framework/gui/OverLayComponent.h"

#include "framework/gui/FrubelLook.h"
#include "framework/gui/LayoutSlotProvider.h"
#include "framework/gui/LayoutSlotSource.h"

namespace vesk
{

OverLayComponent::OverLayComponent (LayoutSlotProvider* p, juce::Component* c, LayoutSlotSource* s)
    : provider (p), source (s), content (c)
{
    addAndMakeVisible (closeButton);
    addAndMakeVisible (titleLabel);
    if (content != nullptr)
        addAndMakeVisible (*content);

    closeButton.addListener (this);
    // Called directly, so the title shows the source's name from the start.
    changeListenerCallback (nullptr);
}

OverLayComponent::~OverLayComponent()
{
    closeButton.removeListener (this);
}

LayoutSlotProvider* OverLayComponent::getProvider() const
{
    return provider.get();
}

void OverLayComponent::setProvider (LayoutSlotProvider* p)
{
    provider = p;
}

LayoutSlotSource* OverLayComponent::getSource() const
{
    return source.get();
}

void OverLayComponent::paint (juce::Graphics& g)
{
    g.fillAll (colourBaseDark);
}

void OverLayComponent::resized()
{
    // Example: with rowHeight 20 and width 300, the label is 280 wide, the button sits at x 280 as
    // a 20 x 20 square, and the content runs from y 20 to the bottom.
    const auto h = rowHeight;
    titleLabel.setBounds (0, 0, getWidth() - h, h);
    closeButton.setBounds (titleLabel.getRight(), 0, h, h);

    if (content != nullptr)
        content->setBounds (0, titleLabel.getBottom(), getWidth(), getHeight() - titleLabel.getBottom());
}

void OverLayComponent::buttonClicked (juce::Button*)
{
    // Only hidden: the source still owns the panel and can show it again.
    setVisible (false);
}

void OverLayComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    titleLabel.setText (source != nullptr ? source->getName() : juce::String(), juce::dontSendNotification);
}

} // namespace vesk
