#pragma once

#include <juce_core/juce_core.h>

namespace vesk
{
// Names an icon of the icon sheet by its id.
class IconSource
{
public:
    virtual ~IconSource() = default;
    virtual juce::String getIconName() const = 0;
};
} // namespace vesk
