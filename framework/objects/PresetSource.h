#pragma once

#include <juce_core/juce_core.h>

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

    // The lock to hold while a preset of the state is built, so that a restore on another thread
    // doesn't change the state while it is read; null when nothing else writes it. Taken before
    // every other lock: never call createPreset under it while holding one.
    virtual juce::CriticalSection* getStateLock() { return nullptr; }

    // Holds a source's state lock, when it has one, for its own lifetime.
    class ScopedStateLock
    {
    public:
        explicit ScopedStateLock (PresetSource& source) : lock (source.getStateLock())
        {
            if (lock != nullptr)
                lock->enter();
        }

        ~ScopedStateLock()
        {
            if (lock != nullptr)
                lock->exit();
        }

    private:
        juce::CriticalSection* lock;

        JUCE_DECLARE_NON_COPYABLE (ScopedStateLock)
    };
};
} // namespace vesk
