#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "parameters/views/ParameterSlider.h"

namespace vesk
{
// A settings row: the parameter's display name on the left, its slider on the right. The slider
// names its undo transactions after the display name the parameter had when the row was built,
// and always shows the value text.
class ParameterPropertyComp : public juce::PropertyComponent
{
public:
    explicit ParameterPropertyComp (Parameter* parameter);
    ~ParameterPropertyComp() override;

    // Nothing to do: the slider follows the parameter's change messages itself.
    void refresh() override {}

    ParameterSlider& getSlider() { return slider; }

private:
    ParameterSlider slider;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterPropertyComp)
};
} // namespace vesk
