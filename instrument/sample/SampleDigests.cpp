#include "instrument/sample/SampleDigests.h"

#include <algorithm>
#include <atomic>
#include <chrono>

namespace vesk
{
JUCE_IMPLEMENT_SINGLETON (SampleDigests)

namespace
{
using Clock = std::chrono::steady_clock;

juce::int64 nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds> (Clock::now().time_since_epoch()).count();
}
} // namespace

// One job's read, as the dispatcher watches it: whether it has begun on the reader's thread and
// whether it has ended (under the queue's mutex), and when a read of it last returned. The job
// holds it, also on a thread let go.
struct SampleDigests::Read
{
    std::atomic<juce::int64> lastReturnMs { 0 };
    bool begun = false;
    bool ended = false;
};

// What the threads share with the object; a job holds it, so a thread let go never touches the
// object itself.
struct SampleDigests::Queue
{
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Job> waiting;
    // The read on the reader's thread now, and the reads let go that have not ended.
    std::shared_ptr<Read> current;
    std::vector<std::shared_ptr<Read>> letGo;
    bool dispatching = false;
    bool closing = false;
};

SampleDigests::SampleDigests (int stalledAfter, int maxLetGo)
    : stalledAfterMs (stalledAfter),
      maxReadsLetGo (maxLetGo),
      queue (std::make_shared<Queue>())
{
}

SampleDigests::~SampleDigests()
{
    // The instances' clients have told their digests to stop by now.
    std::deque<Job> dropped;
    {
        const std::lock_guard<std::mutex> lock (queue->mutex);
        queue->closing = true;
        dropped.swap (queue->waiting);
    }
    queue->changed.notify_all();

    // The dispatcher waits for nothing but the queue: it ends at once.
    dispatcher.finish (-1);
    reader.finish (DetachableWorker::letGoAfterMs);
    dropped.clear();
    clearSingletonInstance();
}

void SampleDigests::add (Job job)
{
    bool start = false;
    {
        const std::lock_guard<std::mutex> lock (queue->mutex);
        if (queue->closing)
            return;

        queue->waiting.push_back (std::move (job));
        start = ! queue->dispatching;
        queue->dispatching = true;
    }
    queue->changed.notify_all();

    // The dispatcher's loop ends only with the object's destructor waiting for it.
    if (start)
        dispatcher.add ([this] (const DetachableWorker::Owner&) { dispatch(); });
}

int SampleDigests::getNumReadsLetGo() const
{
    const std::lock_guard<std::mutex> lock (queue->mutex);
    return (int) std::count_if (queue->letGo.begin(), queue->letGo.end(), [] (const auto& r) { return ! r->ended; });
}

void SampleDigests::dispatch()
{
    auto& q = *queue;
    std::unique_lock<std::mutex> lock (q.mutex);
    for (;;)
    {
        q.letGo.erase (std::remove_if (q.letGo.begin(), q.letGo.end(), [] (const auto& r) { return r->ended; }), q.letGo.end());
        if (q.current != nullptr && q.current->ended)
            q.current.reset();

        if (q.closing || (q.current == nullptr && q.waiting.empty()))
        {
            q.dispatching = false;
            return;
        }

        if (q.current == nullptr)
        {
            auto job = std::move (q.waiting.front());
            q.waiting.pop_front();
            auto read = std::make_shared<Read>();
            q.current = read;
            lock.unlock();

            reader.add ([shared = queue, read, job = std::move (job)] (const DetachableWorker::Owner&) {
                {
                    const std::lock_guard<std::mutex> l (shared->mutex);
                    read->lastReturnMs = nowMs();
                    read->begun = true;
                }
                shared->changed.notify_all();
                job ([&read] { read->lastReturnMs = nowMs(); });
                {
                    const std::lock_guard<std::mutex> l (shared->mutex);
                    read->ended = true;
                }
                shared->changed.notify_all();
            });

            lock.lock();
            continue;
        }

        // A read that stalls holds up only the digests behind it; while as many reads as are let
        // go at most still wait, the queue waits for one of them to end.
        if (q.waiting.empty() || (int) q.letGo.size() >= maxReadsLetGo)
        {
            q.changed.wait (lock);
            continue;
        }

        // A job that waits for its thread to take it up has no read to stall yet; letting its
        // thread go would drop it with the reader's queue.
        if (! q.current->begun)
        {
            q.changed.wait (lock);
            continue;
        }

        const auto stalledAt = q.current->lastReturnMs.load() + stalledAfterMs;
        if (nowMs() < stalledAt)
        {
            q.changed.wait_until (lock, Clock::time_point (std::chrono::milliseconds (stalledAt)));
            continue;
        }

        q.letGo.push_back (std::move (q.current));
        q.current.reset();
        lock.unlock();
        // The next job starts on a new thread.
        reader.finish (0);
        lock.lock();
    }
}
} // namespace vesk
