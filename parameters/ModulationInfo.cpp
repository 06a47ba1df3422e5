/*
 * Moves a modulation context between objects. adopt takes the other's list, groups and factories;
 * detach drops the list and removes the other's entries; setFrom does both in turn.
 */
#include "parameters/ModulationInfo.h"

#include "parameters/ModulationList.h"

namespace vesk
{
ModulationInfo::~ModulationInfo()
{
    // Detaching from itself stops listening to the list and empties both arrays.
    detach (*this);
}

void ModulationInfo::changeListenerCallback (juce::ChangeBroadcaster*) {}

void ModulationInfo::adopt (ModulationInfo& other)
{
    modulationList = other.modulationList;

    if (auto* list = modulationList.get())
        list->addChangeListener (this);

    // Copies first: other may be this context itself.
    const auto otherGroups = other.groups;
    const auto otherFactories = other.factories;
    // addArray appends without checking for duplicates, so adopting the same context twice lists
    // its groups twice.
    groups.addArray (otherGroups);
    factories.addArray (otherFactories);
    refresh();
}

void ModulationInfo::detach (ModulationInfo& other)
{
    if (auto* list = modulationList.get())
        list->removeChangeListener (this);

    modulationList = nullptr;

    const auto otherGroups = other.groups;
    const auto otherFactories = other.factories;

    for (auto* group : otherGroups)
        groups.removeAllInstancesOf (group);

    for (auto* factory : otherFactories)
        factories.removeAllInstancesOf (factory);
}

void ModulationInfo::setFrom (ModulationInfo& other)
{
    // Returning early on self matters: detach(*this) would empty the very arrays that adopt then
    // copies from.
    if (&other == this)
        return;

    detach (*this);
    adopt (other);
}

void ModulationInfo::refresh() {}

ModulationList* ModulationInfo::getModulationList() const
{
    return modulationList.get();
}
} // namespace vesk
