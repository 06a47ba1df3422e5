#include "instrument/files/WisedFile.h"

#include "instrument/files/RegularFile.h"

namespace vesk
{
WisedFile::WisedFile (FileReciever* r)
    : receiver (r)
{
}

WisedFile::~WisedFile() = default;

void WisedFile::filenameComponentChanged (juce::FilenameComponent* component)
{
    if (component == nullptr)
        return;

    const auto chosen = component->getCurrentFile();
    if (canReceive (chosen))
        setFile (chosen);
}

bool WisedFile::canReceive (const juce::File& candidate)
{
    if (! isRegularFile (candidate))
        return false;

    return receiver == nullptr || receiver->canReceive (candidate);
}

void WisedFile::setFile (const juce::File& newFile)
{
    // Path identity is the platform's: on Linux "Kick.wav" and "kick.wav" are two files.
    if (newFile == getFile())
        return;

    file = newFile.getFullPathName();
    sendChangeMessage();
}
} // namespace vesk
