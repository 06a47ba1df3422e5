#pragma once

namespace vesk
{
class Preset;

// Makes presets of the whole current state (the product does).
class PresetSource
{
public:
    virtual ~PresetSource() = default;

    // A new preset of the current state, owned by the caller.
    virtual Preset* createPreset() = 0;
};
} // namespace vesk
