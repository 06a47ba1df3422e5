/*
 * Builds the chain element's views: its chain row, its full editor, a horizontal parameter row,
 * and property rows for its mono and dry parameters. Each call returns a new component that the
 * caller owns.
 */
#include "dsp/MultiFXChainElement.h"

#include "dsp/views/MultiFXChainElemtGUI.h"
#include "dsp/views/MultiFXEditor.h"
#include "dsp/views/MultiFXGUI.h"
#include "framework/gui/FrubelLook.h"
#include "parameters/views/ParameterPropertyComp.h"

namespace vesk
{
juce::Component* MultiFXChainElement::createComponent()
{
    return new MultiFXChainElemtGUI (this);
}

juce::Component* MultiFXChainElement::createEditor()
{
    return new MultiFXEditor (this);
}

juce::Component* MultiFXChainElement::createParameterRow (juce::Component* old)
{
    // The old row is deleted before the new one is built, so the caller must not touch it
    // afterwards.
    delete old;

    auto* row = new MultiFXGUI (this, true);
    // The row is 1.2 row heights tall; a rowHeight of 20 gives 24.
    row->setSize (row->getWidth(), (int) (rowHeight * 1.2));
    return row;
}

juce::Array<juce::PropertyComponent*> MultiFXChainElement::getPropertyComponents()
{
    return { new ParameterPropertyComp (&mono), new ParameterPropertyComp (&dry) };
}
} // namespace vesk
