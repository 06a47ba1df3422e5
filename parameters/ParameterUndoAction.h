#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace vesk
{
class Parameter;

// An undoable move of one parameter between two values: perform sets the value after, undo the
// value before. The kinds say which scale the values are on. Values are set without an undo
// manager (undoing and redoing records nothing new) and with notification; once the parameter is
// gone, perform and undo answer false.
class ParameterUndoAction : public juce::UndoableAction
{
public:
    bool perform() override;
    bool undo() override;

protected:
    ParameterUndoAction (Parameter* p, double before, double after);

    // Sets the parameter to one of the two values.
    virtual void apply (Parameter& p, double v) = 0;

private:
    bool applyIfAlive (double v);

    double before;
    double after;
    juce::WeakReference<Parameter> parameter;
};
} // namespace vesk
