#pragma once

namespace juce
{
class MouseEvent;
}

namespace vesk
{
class Parameter;

// Hears that a user started or ended working a parameter's control.
class ParameterInteractionListener
{
public:
    virtual ~ParameterInteractionListener() = default;
    virtual void interactionStarted (Parameter*, const juce::MouseEvent&) {}
    virtual void interactionEnded (Parameter*, const juce::MouseEvent&) {}
};
} // namespace vesk
