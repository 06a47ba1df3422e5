/*
 * Styles a source's new property components and adds them to a panel as one open section.
 */
#include "framework/objects/PropertySource.h"

namespace vesk
{
void PropertySource::addPropertiesToPanel (juce::PropertyPanel* panel)
{
    if (panel == nullptr)
        return;

    auto components = getPropertyComponents();
    // An empty source returns here, so the panel gets no empty section.
    if (components.isEmpty())
        return;

    for (auto* component : components)
    {
        component->setPreferredHeight (20);
        component->setOpaque (false);
        for (auto* child : component->getChildren())
            child->setOpaque (false);
        component->setColour (juce::PropertyComponent::labelTextColourId, juce::Colours::white);
    }

    panel->addSection (getPropertySectionName(), components, true);
}
} // namespace vesk
