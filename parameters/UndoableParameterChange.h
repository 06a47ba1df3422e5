#pragma once

#include "parameters/ParameterUndoAction.h"

namespace vesk
{
// Makes a restored value undoable: perform sets the new value, undo the value the parameter had
// when the action was made.
class UndoableParameterChange : public ParameterUndoAction
{
public:
    UndoableParameterChange (Parameter* p, double value);

private:
    void apply (Parameter& p, double v) override;
};
} // namespace vesk
