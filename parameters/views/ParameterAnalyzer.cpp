/*
 * Builds the help view for one parameter. setParameter creates a slider and fills the icon and
 * labels. resized arranges them in one line or in two, depending on the view's height. Without a
 * parameter there is no slider and resized leaves every child where it is.
 */
#include "parameters/views/ParameterAnalyzer.h"

#include "framework/gui/FrubelLook.h"
#include "parameters/Parameter.h"
#include "parameters/views/ParameterSlider.h"

namespace vesk
{
ParameterAnalyzer::ParameterAnalyzer (Parameter* p)
{
    // This runs before the children are added, so the slider it creates already exists when the
    // check below adds it.
    setParameter (p);

    addAndMakeVisible (icon);
    addAndMakeVisible (nameLabel);
    nameLabel.setJustificationType (juce::Justification::centred);

    if (slider != nullptr)
        addAndMakeVisible (*slider);

    addAndMakeVisible (descriptionLabel);
    descriptionLabel.setJustificationType (juce::Justification::centred);
}

ParameterAnalyzer::~ParameterAnalyzer() = default;

void ParameterAnalyzer::setParameter (Parameter* p)
{
    parameter = p;
    if (p == nullptr)
        return;

    // Each call makes a new slider and destroys the previous one. The slider's pop-up is turned
    // off.
    slider = std::make_unique<ParameterSlider> (0, p, juce::String(), true);
    slider->setPopupEnabled (false);

    // The sheet has no icon "start": a parameter without an icon shows an empty button.
    const auto iconName = p->getIconName();
    icon.setIcon (iconName.isNotEmpty() ? iconName : "start");

    nameLabel.setText (p->getDisplayName(), juce::dontSendNotification);
    descriptionLabel.setText (p->getDescription(), juce::dontSendNotification);
}

void ParameterAnalyzer::resized()
{
    if (slider == nullptr)
        return;

    const int w = getWidth();
    const int h = getHeight();
    const int sliderWidth = 3 * columnUnit;

    icon.setBounds (0, 0, h, h);
    slider->setBounds (w - sliderWidth, 0, sliderWidth, rowHeight);

    // Example: with width 400, height equal to rowHeight 20 and columnUnit 30, the slider takes 90
    // px at 310. The name fills 20–110 and the description 110–310.
    if (h == rowHeight)
    {
        nameLabel.setBounds (icon.getRight(), 0, sliderWidth, h);
        descriptionLabel.setBounds (nameLabel.getRight(), 0, slider->getX() - nameLabel.getRight(), rowHeight);
    }
    else
    {
        nameLabel.setBounds (icon.getRight(), 0, w - icon.getWidth() - slider->getWidth(), rowHeight);
        // When taller, the description sits under the name row. It spans from the icon to the
        // right edge and down to the bottom, beneath the slider as well.
        descriptionLabel.setBounds (icon.getRight(), nameLabel.getBottom(), w - icon.getRight(),
                                    h - nameLabel.getBottom());
    }
}
} // namespace vesk
