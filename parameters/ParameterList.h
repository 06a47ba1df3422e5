#pragma once

#include "framework/objects/SimpleNamableObject.h"
#include "parameters/Parameter.h"
#include "parameters/ParameterSource.h"

namespace vesk
{
class VeskHistory;

// A named list of parameters, saved and restored as one "parameters" element. The parameters are
// in practice members of the list's owner, which empties the list with clearWithoutDeleting()
// before they go: a list destroyed while it holds parameters deletes them.
class ParameterList : public juce::StringArray,
                      public juce::OwnedArray<Parameter>,
                      public juce::ChangeListener,
                      public ParameterSource,
                      public virtual juce::ChangeBroadcaster,
                      public SimpleNamableObject
{
public:
    ParameterList() = default;
    ~ParameterList() override;

    // Appends p, registered under name (p's display name when name is empty), and sends a
    // change message. The same parameter added twice is listed twice.
    void addParameter (Parameter* p, const juce::String& name);

    int size() const noexcept { return juce::OwnedArray<Parameter>::size(); }
    int getNumParameters() override { return size(); }

    // The parameter at index; null out of range.
    Parameter* getParameter (int index) override;

    // The name a parameter was registered under; empty out of range.
    juce::String getParameterName (int index) const;

    juce::Array<Parameter*> getParameters() const;

    // Forgets every parameter without deleting it; the registered names stay.
    void clearWithoutDeleting();

    // Appends a "parameters" element named after the list, with the parameters' elements in
    // reverse list order.
    void createXml (juce::XmlElement* parent, int mode);

    // Restores every parameter from the first "parameters" child named like the list (or
    // unnamed), else from the element itself.
    void restoreFromXml (juce::XmlElement* element, int mode, VeskHistory* history);

    // A listener by its bases; the list keeps no state that a change message would alter.
    void changeListenerCallback (juce::ChangeBroadcaster*) override {}

private:
    JUCE_DECLARE_NON_COPYABLE (ParameterList)
};
} // namespace vesk
