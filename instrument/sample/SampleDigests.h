#pragma once

#include "framework/objects/DetachableWorker.h"

#include <juce_events/juce_events.h>

namespace vesk
{
// The one thread on which the digests of sample files are taken, away from the host's threads.
// It goes with the other process-wide objects when the last instance does; a digest still being
// read then (a file on a share that stopped answering) is not waited for beyond a moment, and
// ends on its own.
class SampleDigests : public juce::DeletedAtShutdown
{
public:
    ~SampleDigests() override;

    // Queues a job; it owns all it reads and asks its own stop flag between reads.
    void add (DetachableWorker::Job job) { worker.add (std::move (job)); }

    JUCE_DECLARE_SINGLETON (SampleDigests, false)

private:
    DetachableWorker worker { "sample digest" };
};
} // namespace vesk
