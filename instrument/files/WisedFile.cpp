#include "instrument/files/WisedFile.h"

#include "instrument/files/RegularFile.h"
#include "instrument/files/WisedFileList.h"

namespace vesk
{
WisedFile::WisedFile (FileReciever* r)
    : receiver (r)
{
    // Made here, while one thread has the request: a copy of the list taken on another thread
    // (getRequests) only reads it.
    masterReference.getSharedPointer (this);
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

    auto* r = receiver.load();
    if (canReceive (chosen) && (r == nullptr || ! r->getWantedContent().isKnown()))
        setFile (chosen);
}

bool WisedFile::canReceive (const juce::File& candidate)
{
    if (! isRegularFile (candidate))
        return false;

    auto* r = receiver.load();
    return r == nullptr || r->canReceive (candidate);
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
