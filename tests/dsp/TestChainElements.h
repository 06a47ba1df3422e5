/*
 * Test chain element with n parameters owned by its own OwnedArray and lent to the base class's
 * parameter list.
 */
#pragma once

#include "dsp/MultiFXChainElement.h"
#include "parameters/SimpleParameter.h"

namespace vesk::test
{
// A chain element with n parameters of its own, "p1" to "pn", each from 0 to 1.
class ParameterElement : public MultiFXChainElement
{
public:
    explicit ParameterElement (int n, const juce::String& name = "fx") : MultiFXChainElement (1)
    {
        setName (name);
        for (int i = 1; i <= n; ++i)
            parameters.addParameter (owned.add (new SimpleParameter ("p" + juce::String (i), 0.0, 1.0, 0.5)), {});
    }

    // Empties the base list without deleting its entries, leaving their deletion to owned.
    ~ParameterElement() override { parameters.clearWithoutDeleting(); }

    // Numbering continues after the existing parameters: with 7 owned, addParameters (2) adds p8
    // and p9, then a change message is sent.
    void addParameters (int n)
    {
        const int first = owned.size() + 1;
        for (int i = first; i < first + n; ++i)
            parameters.addParameter (owned.add (new SimpleParameter ("p" + juce::String (i), 0.0, 1.0, 0.5)), {});
        sendChangeMessage();
    }

private:
    juce::OwnedArray<SimpleParameter> owned;
};
} // namespace vesk::test
