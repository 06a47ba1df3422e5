#pragma once

#include <juce_core/juce_core.h>

namespace vesk
{
class PresetListBase;
class VeskHistory;

// How a preset reaches an object: a preset list hands every preset that becomes current to the
// listeners that want presets, with the history to record the changes into (may be null).
class PresetListListener
{
public:
    virtual ~PresetListListener() = default;

    virtual void applyPreset (PresetListBase* sender, juce::XmlElement* preset, VeskHistory* history) = 0;
    virtual bool wantsPresets() const { return true; }
};
} // namespace vesk
