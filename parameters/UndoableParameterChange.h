#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace vesk
{
class Parameter;

// Makes a restored value undoable: perform sets the new value, undo the value the parameter had
// when the action was made.
class UndoableParameterChange : public juce::UndoableAction
{
public:
    UndoableParameterChange (Parameter* p, double value);

    bool perform() override;
    bool undo() override;

private:
    double before;
    double after;
    juce::WeakReference<Parameter> parameter;
};
} // namespace vesk
