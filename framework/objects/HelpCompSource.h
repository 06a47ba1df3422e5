#pragma once

#include <juce_core/juce_core.h>

namespace juce
{
class Component;
}

namespace vesk
{
// Something that can show help about itself in the help bar.
class HelpCompSource
{
public:
    // A new component showing this source's help, owned by the caller (may be null).
    virtual juce::Component* createHelpComponent() = 0;
    virtual ~HelpCompSource() = default;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (HelpCompSource)
};
} // namespace vesk
