#pragma once

#include <juce_core/juce_core.h>

namespace vesk
{
// The length of a part-like object.
class Length
{
public:
    virtual ~Length() = default;
    virtual double getLength() const = 0;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (Length)
};
} // namespace vesk
