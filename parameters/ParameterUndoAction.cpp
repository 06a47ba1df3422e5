/*
 * Moves a parameter between two values for undo and redo, leaving the scale and the way of setting
 * the value to the kind's apply.
 */
#include "parameters/ParameterUndoAction.h"

#include "parameters/Parameter.h"

namespace vesk
{
ParameterUndoAction::ParameterUndoAction (Parameter* p, double beforeValue, double afterValue)
    : before (beforeValue), after (afterValue), parameter (p)
{
}

bool ParameterUndoAction::perform()
{
    return applyIfAlive (after);
}

bool ParameterUndoAction::undo()
{
    return applyIfAlive (before);
}

bool ParameterUndoAction::applyIfAlive (double v)
{
    auto* p = parameter.get();

    // Once the parameter is gone, a false answer tells the undo manager that the step failed.
    if (p == nullptr)
        return false;

    apply (*p, v);
    return true;
}
} // namespace vesk
