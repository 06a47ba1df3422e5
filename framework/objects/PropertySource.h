#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vesk
{
// Contributes rows to a settings page.
class PropertySource
{
public:
    virtual ~PropertySource() = default;

    virtual juce::String getPropertySectionName() { return "properties"; }

    // New property components, owned by the caller; none by default.
    virtual juce::Array<juce::PropertyComponent*> getPropertyComponents() { return {}; }

    // Adds the components as one open section named getPropertySectionName(), rows 20 pixels
    // high, transparent, with white labels. Without components the panel stays unchanged.
    virtual void addPropertiesToPanel (juce::PropertyPanel* panel);
};
} // namespace vesk
