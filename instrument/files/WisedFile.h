#pragma once

#include "instrument/files/FileReciever.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vesk
{
// A pending request for a missing file: the receiver that wants it and the current candidate
// (at first the missing path itself). Owned by the WisedFileList.
class WisedFile : public juce::FilenameComponentListener,
                  public juce::ChangeBroadcaster,
                  public FileReciever
{
public:
    explicit WisedFile (FileReciever* receiver);
    ~WisedFile() override;

    void filenameComponentChanged (juce::FilenameComponent*) override;

    // A candidate must be a regular file that the receiver (if any) accepts.
    bool canReceive (const juce::File& file) override;

    // Makes the file the current candidate; a change message follows when it differs.
    void setFile (const juce::File& file);
    void receive (const juce::File& file) override { setFile (file); }

    juce::File getFile() const { return juce::File (file); }
    FileReciever* getReceiver() const { return receiver; }

private:
    friend class WisedFileList;

    FileReciever* receiver;
    juce::String file;

    JUCE_DECLARE_WEAK_REFERENCEABLE (WisedFile)
    JUCE_DECLARE_NON_COPYABLE (WisedFile)
};
} // namespace vesk
