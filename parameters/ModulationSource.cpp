/*
 * Supplies a modulation source's class tag and id text, and clears its weak references on
 * destruction.
 */
#include "parameters/ModulationSource.h"

#include "framework/objects/AsciiNames.h"

namespace vesk
{
const juce::String ModulationSource::ClassName { "ModulationSource" };

ModulationSource::ModulationSource (NamableObject* nodeOwner) : ModulationNode (nodeOwner) {}

ModulationSource::~ModulationSource()
{
    // Weak references to the source read null from here on.
    masterReference.clear();
}

juce::String ModulationSource::getIdText() const
{
    return getId().toString();
}

juce::String ModulationSource::getClassTag() const
{
    return ascii::toLowerCase (ClassName);
}
} // namespace vesk
