#pragma once

namespace juce
{
class Component;
}

namespace vesk
{
// A container of parameter views that may allow them to open pop-ups.
class ParameterGroup
{
public:
    virtual ~ParameterGroup() = default;
    virtual bool allowsPopups() const { return false; }

    // The nearest ParameterGroup among the parents of c (c itself is not asked); the process-wide
    // default group, which allows no pop-ups, for a null component or when there is none.
    static ParameterGroup* findParameterGroup (juce::Component* c);
};
} // namespace vesk
