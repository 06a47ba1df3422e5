#pragma once

#include "framework/objects/ListItem.h"
#include "framework/objects/XmlAble.h"

namespace vesk
{
// A list item that is saved.
class XmlAbleListItem : public virtual ListItem, public virtual XmlAble
{
public:
    ~XmlAbleListItem() override = default;
};
} // namespace vesk
