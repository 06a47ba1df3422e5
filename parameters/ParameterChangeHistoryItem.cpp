#include "parameters/ParameterChangeHistoryItem.h"

#include "parameters/Parameter.h"

namespace vesk
{
ParameterChangeHistoryItem::ParameterChangeHistoryItem (Parameter* p, double afterNormalised)
    : before (p->getDragStartNormalisedValue()), after (afterNormalised), parameter (p)
{
}

bool ParameterChangeHistoryItem::perform()
{
    if (skipFirstPerform)
    {
        skipFirstPerform = false;
        return true;
    }

    auto* p = parameter.get();

    if (p == nullptr)
        return false;

    p->setNormalisedValue (nullptr, true, after);
    return true;
}

bool ParameterChangeHistoryItem::undo()
{
    auto* p = parameter.get();

    if (p == nullptr)
        return false;

    p->setNormalisedValue (nullptr, true, before);
    return true;
}
} // namespace vesk
