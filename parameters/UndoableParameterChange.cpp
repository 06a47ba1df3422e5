/*
 * Defines UndoableParameterChange: the constructor records the parameter's current value as the
 * undo value, and apply writes a value back.
 */
#include "parameters/UndoableParameterChange.h"

#include "parameters/Parameter.h"

namespace vesk
{
UndoableParameterChange::UndoableParameterChange (Parameter* p, double value)
    : ParameterUndoAction (p, p->getValue(), value)
{
}

void UndoableParameterChange::apply (Parameter& p, double v)
{
    p.setValue (nullptr, true, v);
}
} // namespace vesk
