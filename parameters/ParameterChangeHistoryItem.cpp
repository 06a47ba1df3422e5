/*
 * Records a finished user edit as an undo step that moves the parameter on the normalised scale.
 */
#include "parameters/ParameterChangeHistoryItem.h"

#include "parameters/Parameter.h"

namespace vesk
{
ParameterChangeHistoryItem::ParameterChangeHistoryItem (Parameter* p, double afterNormalised)
    : ParameterUndoAction (p, p->getDragStartNormalisedValue(), afterNormalised)
{
}

bool ParameterChangeHistoryItem::perform()
{
    // The undo manager performs an action as it is added, but the edit has already set the value,
    // so that first call only answers success.
    if (skipFirstPerform)
    {
        skipFirstPerform = false;
        return true;
    }

    return ParameterUndoAction::perform();
}

void ParameterChangeHistoryItem::apply (Parameter& p, double normalised)
{
    p.setNormalisedValue (nullptr, true, normalised);
}
} // namespace vesk
