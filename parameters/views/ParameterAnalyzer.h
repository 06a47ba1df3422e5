#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "framework/gui/SVGIcon.h"

#include <memory>

namespace vesk
{
class Parameter;
class ParameterSlider;

// A slider's help in the help bar: the parameter's icon, display name and description, and a
// slider of its own on which the value can be read, dragged or typed.
class ParameterAnalyzer : public juce::Component
{
public:
    explicit ParameterAnalyzer (Parameter* parameter);
    ~ParameterAnalyzer() override;

    // Makes the slider and fills icon and labels; a null parameter leaves them as they are.
    void setParameter (Parameter* parameter);

    // The analyser's own slider; null without a parameter.
    ParameterSlider* getSlider() const { return slider.get(); }

    IconButton& getIcon() { return icon; }
    juce::Label& getNameLabel() { return nameLabel; }
    juce::Label& getDescriptionLabel() { return descriptionLabel; }

    // One line (as high as a row): icon, name column, description, slider at the right edge.
    // Taller: the icon square on the left, name above description, slider at the top right.
    void resized() override;

private:
    IconButton icon { "star", {} };
    juce::Label nameLabel;
    juce::Label descriptionLabel;
    juce::WeakReference<Parameter> parameter;
    std::unique_ptr<ParameterSlider> slider;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterAnalyzer)
};
} // namespace vesk
