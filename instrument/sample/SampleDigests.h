#pragma once

#include "framework/objects/DetachableWorker.h"

#include <juce_events/juce_events.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace vesk
{
// Where the digests of sample files are taken, away from the host's threads: one after the
// other, on a reader thread, so that instances loading many samples at once do not read them
// all at the same time. A read from a share that has stopped answering may not return for
// minutes; the digests queued behind it do not wait for it. Once its digest has gone a while
// without a read returning (stalledAfterMs) while others wait, its thread is let go (it ends on
// its own once the read returns, and its digest is still delivered then) and the next digest is
// read on a new thread. At most maxReadsLetGo reads are let go at once: while that many still
// wait, the queue waits for one of them, so that a session on a dead share cannot gather threads
// without bound.
//
// The queue is handed out to the reader by a second thread, which never reads a file; both
// threads end when nothing is left to do. The object goes with the other process-wide objects
// when the last instance does; a read then under way is not waited for beyond a moment.
class SampleDigests : public juce::DeletedAtShutdown
{
public:
    static constexpr int defaultStalledAfterMs = 1000;
    static constexpr int defaultMaxReadsLetGo = 4;

    explicit SampleDigests (int stalledAfterMs = defaultStalledAfterMs, int maxReadsLetGo = defaultMaxReadsLetGo);
    ~SampleDigests() override;

    // Takes one digest. It owns all it reads, and between its reads it calls readReturned (and
    // asks a stop flag of its own), which tells a read that stalls from a long file read in many.
    using Job = std::function<void (const std::function<void()>& readReturned)>;

    // Queues a job (any thread).
    void add (Job job);

    // The reads let go that have not returned yet.
    int getNumReadsLetGo() const;

    JUCE_DECLARE_SINGLETON (SampleDigests, false)

private:
    struct Read;
    struct Queue;

    // The dispatcher's loop: starts each job on the reader, and lets the reader's thread go when
    // its read stalls while others wait.
    void dispatch();

    const int stalledAfterMs;
    const int maxReadsLetGo;
    const std::shared_ptr<Queue> queue;
    DetachableWorker dispatcher { "digest queue" };
    DetachableWorker reader { "sample digest" };

    JUCE_DECLARE_NON_COPYABLE (SampleDigests)
};
} // namespace vesk
