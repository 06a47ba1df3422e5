#include "instrument/files/WisedFile.h"

#include "instrument/files/RegularFile.h"
#include "instrument/files/WisedFileList.h"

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
    if (owner != nullptr)
    {
        owner->offer (*this, chosen, true);
        return;
    }

    if (canReceive (chosen) && (receiver == nullptr || ! receiver->getWantedContent().isKnown()))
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
