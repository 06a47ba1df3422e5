#pragma once

#include "framework/objects/SimpleNamableObject.h"

namespace vesk
{
class Parameter;

// One named value a parameter offers in its menu and its text ("off" and "on" of a switch).
// Fixed at construction; owned by its parameter.
class ParameterOption : public SimpleNamableObject
{
public:
    // Asked when the option is chosen from a parameter's menu; true means the listener handled
    // the choice and the parameter's value is left alone.
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual bool parameterOptionQuery (Parameter* parameter, ParameterOption* option) = 0;
    };

    // id 0 means the option is matched by its value only.
    ParameterOption (const juce::String& name, Listener* listener, juce::int64 id, double value);
    ParameterOption (const juce::String& name, const juce::String& iconName, double value);

    double getValue() const { return value; }
    juce::int64 getId() const { return id; }
    juce::String getIconName() const { return iconName; }
    Listener* getListener() const { return listener; }

private:
    juce::String iconName;
    double value;
    juce::int64 id;
    Listener* listener;

    JUCE_DECLARE_NON_COPYABLE (ParameterOption)
};
} // namespace vesk
