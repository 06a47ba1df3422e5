/*
 * Looks up the parameter group around a component, with one static group as the fallback.
 */
#include "framework/objects/ParameterGroup.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vesk
{
namespace
{
// Every component that has no group shares this one object, so the lookup never returns null.
ParameterGroup defaultGroup;
} // namespace

ParameterGroup* ParameterGroup::findParameterGroup (juce::Component* c)
{
    if (c != nullptr)
        if (auto* group = c->findParentComponentOfClass<ParameterGroup>())
            return group;

    return &defaultGroup;
}
} // namespace vesk
