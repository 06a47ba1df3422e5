/*
 * Keeps parameters with a parallel list of registered names, and saves and restores them together
 * under one "parameters" element; adding sends a change message, and each parameter writes and
 * finds its own element inside.
 */
#include "parameters/ParameterList.h"

namespace vesk
{
ParameterList::~ParameterList() = default;

void ParameterList::addParameter (Parameter* p, const juce::String& name)
{
    if (p == nullptr)
        return;

    // The name and the parameter are appended together so that one index finds both: the third
    // parameter and its name are both at index 2.
    juce::StringArray::add (name.isNotEmpty() ? name : p->getDisplayName());
    juce::OwnedArray<Parameter>::add (p);
    sendChangeMessage();
}

Parameter* ParameterList::getParameter (int index)
{
    return juce::OwnedArray<Parameter>::operator[] (index);
}

juce::String ParameterList::getParameterName (int index) const
{
    return juce::StringArray::operator[] (index);
}

juce::Array<Parameter*> ParameterList::getParameters() const
{
    juce::Array<Parameter*> result;

    // Copies the pointers only; the list keeps ownership.
    for (auto* p : static_cast<const juce::OwnedArray<Parameter>&> (*this))
        result.add (p);

    return result;
}

void ParameterList::clearWithoutDeleting()
{
    juce::OwnedArray<Parameter>::clear (false);
}

void ParameterList::createXml (juce::XmlElement* parent, int mode)
{
    if (parent == nullptr)
        return;

    auto* element = new juce::XmlElement ("parameters");
    element->setAttribute ("name", getName());

    for (int i = size(); --i >= 0;)
        juce::OwnedArray<Parameter>::getUnchecked (i)->addToContainerXml (element, mode, {});

    parent->addChildElement (element);
}

void ParameterList::restoreFromXml (juce::XmlElement* element, int mode, VeskHistory* history)
{
    if (element == nullptr)
        return;

    auto* target = element;

    for (auto* c : element->getChildWithTagNameIterator ("parameters"))
    {
        // An unnamed child matches any list, and the first match wins even when a later child
        // carries the exact name.
        if (! c->hasAttribute ("name") || c->getStringAttribute ("name") == getName())
        {
            target = c;
            break;
        }
    }

    // The empty suffix makes each parameter look for the element named by its own name.
    for (int i = size(); --i >= 0;)
        juce::OwnedArray<Parameter>::getUnchecked (i)->restoreFromContainerXml (target, mode, history, {});
}
} // namespace vesk
