#pragma once

#include "instrument/files/RegularFile.h"

#include <juce_core/juce_core.h>

namespace vesk
{
// An object that accepts a located or chosen file (a search result, a dropped file).
class FileReciever
{
public:
    // Whether the object would take this file, as far as that shows without reading it (its
    // kind, its name). Cheap: asked on the message thread.
    virtual bool canReceive (const juce::File&) { return true; }

    // Why canReceive refuses the file, as a clause that follows the file's name ("is not ...").
    virtual juce::String describeRefusal (const juce::File&) { return "is not a file this takes"; }

    // The content a file must have for the object to take it, when it knows it (the digest and
    // size of the file it lost). Reading a candidate to compare it can take long: a search does
    // it away from the message thread.
    virtual FileContent getWantedContent() { return {}; }

    // Hands the file over.
    virtual void receive (const juce::File&) {}

    virtual ~FileReciever() = default;
};
} // namespace vesk
