#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace vesk
{
class Parameter;

// The undo record of a user edit: the normalised value before (noted when the edit began) and
// after. Made once the value already stands, so its first perform changes nothing.
class ParameterChangeHistoryItem : public juce::UndoableAction
{
public:
    ParameterChangeHistoryItem (Parameter* p, double afterNormalised);

    bool perform() override;
    bool undo() override;

private:
    double before;
    double after;
    juce::WeakReference<Parameter> parameter;
    bool skipFirstPerform = true;
};
} // namespace vesk
