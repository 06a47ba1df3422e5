/*
 * Builds the Scratcher module's views: a ScratcherGUI over its engine, and one property row for
 * the fourteenBitMidi parameter.
 */
#include "instrument/engine/ScratcherModule.h"

#include "instrument/views/ScratcherGUI.h"
#include "parameters/views/ParameterPropertyComp.h"

namespace vesk
{
std::unique_ptr<juce::Component> ScratcherModule::createGUI()
{
    return std::make_unique<ScratcherGUI> (scratcher);
}

juce::Array<juce::PropertyComponent*> ScratcherModule::getPropertyComponents()
{
    juce::Array<juce::PropertyComponent*> rows;
    rows.add (new ParameterPropertyComp (&fourteenBitMidi));
    return rows;
}
} // namespace vesk
