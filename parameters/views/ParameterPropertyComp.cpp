/*
 * Builds one settings row for a parameter; a null parameter gives an empty name and a slider that
 * ignores clicks.
 */
#include "parameters/views/ParameterPropertyComp.h"

#include "parameters/Parameter.h"

namespace vesk
{
namespace
{
// Lets the constructor name the row and the slider even when the parameter is null.
juce::String displayNameOf (Parameter* p)
{
    return p != nullptr ? p->getDisplayName() : juce::String();
}
} // namespace

ParameterPropertyComp::ParameterPropertyComp (Parameter* p)
    : juce::PropertyComponent (displayNameOf (p), 20),
      slider (1, p, displayNameOf (p), true)
{
    addAndMakeVisible (slider);
}

ParameterPropertyComp::~ParameterPropertyComp() = default;
} // namespace vesk
