#pragma once

#include "parameters/SimpleParameter.h"

namespace vesk
{
// A switch from 0 to 1 with the options "off" (0) and "on" (1); every value but 0 shows "on".
class OnOffParameter : public SimpleParameter
{
public:
    OnOffParameter (const juce::String& name, bool defaultOn);

    bool isOn() const { return getValue() > 0.0; }
};
} // namespace vesk
