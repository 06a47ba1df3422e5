#pragma once

#include "instrument/AudioFixtures.h"
#include "tests/support/StallingFile.h"

#include <memory>

namespace vesk::testing
{
// Two samples: one on a share that stops answering (reads of the middle of the file stall until
// release), one on the local disk, each with its content as read before the stall.
struct StalledShare
{
    StalledShare()
    {
        written = writeAudioFile (onShare, makeSignal (2, 200000)) && writeAudioFile (local, makeSignal (1, 30000));
        shareContent = contentOfRegularFile (onShare);
        localContent = contentOfRegularFile (local);
        const auto size = onShare.getSize();
        stall = std::make_unique<test::StallingFile> (onShare, size / 2, size * 3 / 4);
    }

    TempFolder temp;
    const juce::File onShare = temp.file ("share.wav"), local = temp.file ("local.wav");
    bool written = false;
    FileContent shareContent, localContent;
    std::unique_ptr<test::StallingFile> stall;
};
} // namespace vesk::testing
