#pragma once

#include <juce_events/juce_events.h>

namespace vesk
{
class Parameter;

// Through which views read the parameters of a list, of the product or of an effect chain.
class ParameterSource : public virtual juce::ChangeBroadcaster
{
public:
    ~ParameterSource() override = default;
    virtual int getNumParameters() = 0;
    virtual Parameter* getParameter (int index) = 0;
};
} // namespace vesk
