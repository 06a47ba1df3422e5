#include "parameters/UndoableParameterChange.h"

#include "parameters/Parameter.h"

namespace vesk
{
UndoableParameterChange::UndoableParameterChange (Parameter* p, double value)
    : before (p->getValue()), after (value), parameter (p)
{
}

bool UndoableParameterChange::perform()
{
    auto* p = parameter.get();

    if (p == nullptr)
        return false;

    p->setValue (nullptr, true, after);
    return true;
}

bool UndoableParameterChange::undo()
{
    auto* p = parameter.get();

    if (p == nullptr)
        return false;

    p->setValue (nullptr, true, before);
    return true;
}
} // namespace vesk
