#pragma once

#include "parameters/ParameterUndoAction.h"

namespace vesk
{
// The undo record of a user edit: the normalised value before (noted when the edit began) and
// after. Made once the value already stands, so its first perform changes nothing.
class ParameterChangeHistoryItem : public ParameterUndoAction
{
public:
    ParameterChangeHistoryItem (Parameter* p, double afterNormalised);

    bool perform() override;

private:
    void apply (Parameter& p, double normalised) override;

    bool skipFirstPerform = true;
};
} // namespace vesk
