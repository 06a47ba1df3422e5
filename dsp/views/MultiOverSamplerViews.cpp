/*
 * Lists the oversampler's property rows: ratio, type and minimum rate, preceded by a sync row only
 * while a link is set. The caller owns the rows.
 */
#include "dsp/MultiOverSampler.h"

#include "parameters/views/ParameterPropertyComp.h"

namespace vesk
{
juce::Array<juce::PropertyComponent*> MultiOverSampler::getPropertyComponents()
{
    juce::Array<juce::PropertyComponent*> rows;

    if (link != nullptr)
        rows.add (new ParameterPropertyComp (&sync));

    rows.add (new ParameterPropertyComp (&ratio));
    rows.add (new ParameterPropertyComp (&type));
    rows.add (new ParameterPropertyComp (&minRate));
    return rows;
}
} // namespace vesk
