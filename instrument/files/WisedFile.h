#pragma once

#include "instrument/files/FileReciever.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

namespace vesk
{
class WisedFileList;

// A pending request for a missing file: the receiver that wants it and the current candidate
// (at first the missing path itself). Owned by the WisedFileList.
class WisedFile : public juce::FilenameComponentListener,
                  public juce::ChangeBroadcaster,
                  public FileReciever
{
public:
    explicit WisedFile (FileReciever* receiver);
    ~WisedFile() override;

    // A file chosen by hand in a row: offered to the list that holds the request, which takes
    // it, refuses it (the row then shows the request's file again) or first reads it to compare
    // it with the missing file. A request in no list takes it when canReceive does and nothing
    // needs reading.
    void filenameComponentChanged (juce::FilenameComponent*) override;

    // A candidate must be a regular file that the receiver (if any) accepts. This looks at the
    // file only; what its content must be is the receiver's getWantedContent.
    bool canReceive (const juce::File& file) override;

    // Makes the file the current candidate; a change message follows when it differs.
    void setFile (const juce::File& file);
    void receive (const juce::File& file) override { setFile (file); }

    juce::File getFile() const { return juce::File (file); }
    FileReciever* getReceiver() const { return receiver; }

    // What the last search or choice by hand found for this request, when there is more to
    // say than the file it now names: one sentence, or empty.
    const juce::String& getNote() const { return note; }

private:
    friend class WisedFileList;

    // Set on creation; taken away, under the list's lock, when the receiver goes away (on
    // whichever thread that happens).
    std::atomic<FileReciever*> receiver;
    bool receiverGone = false;
    juce::String file;
    juce::String note;
    WisedFileList* owner = nullptr;

    JUCE_DECLARE_WEAK_REFERENCEABLE (WisedFile)
    JUCE_DECLARE_NON_COPYABLE (WisedFile)
};
} // namespace vesk
