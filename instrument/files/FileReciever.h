#pragma once

#include <juce_core/juce_core.h>

namespace vesk
{
// An object that accepts a located or chosen file (a search result, a dropped file).
class FileReciever
{
public:
    // Whether the object would take this file.
    virtual bool canReceive (const juce::File&) { return true; }

    // Hands the file over.
    virtual void receive (const juce::File&) {}

    virtual ~FileReciever() = default;
};
} // namespace vesk
