/*
 * Asks the subclass for an arrangement item and, when one comes, hands it to the arrangement,
 * which owns it and links it here.
 */
#include "instrument/timeline/Part.h"

#include "instrument/timeline/Arrangement.h"

namespace vesk
{
Part::~Part()
{
    masterReference.clear();
}

ArrangementItem* Part::createArrangementItem (Arrangement* arrangement)
{
    if (arrangement == nullptr)
        return nullptr;

    auto item = newArrangementItem();
    return item != nullptr ? arrangement->addItem (std::move (item), this) : nullptr;
}
} // namespace vesk
