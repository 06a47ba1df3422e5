#include "framework/objects/DetachableWorker.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace vesk
{
namespace
{
// What a job that waits until it is let go on shares with the test; the job holds it too.
struct Held
{
    std::mutex mutex;
    std::condition_variable changed;
    bool started = false, released = false, reachedOwner = false;

    void waitForRelease()
    {
        std::unique_lock<std::mutex> lock (mutex);
        started = true;
        changed.notify_all();
        changed.wait (lock, [this] { return released; });
    }
};
} // namespace

// A job that does not end when its owner goes (a read that has stalled): finish waits the bound it
// is given, lets the thread go and answers false; the jobs queued behind it are dropped, a job
// added afterwards runs at once on a new thread, and the job let go, once it ends, can no longer
// reach its owner. A job that ends in time is waited for.
TEST (DetachableWorker, LetsGoOfAJobThatDoesNotEndAndRunsTheNextOnANewThread)
{
    const auto letGoBefore = DetachableWorker::getNumThreadsLetGo();
    auto held = std::make_shared<Held>();
    auto queuedRan = std::make_shared<std::atomic<bool>> (false);
    DetachableWorker worker ("held worker");

    worker.add ([held] (const DetachableWorker::Owner& owner) {
        held->waitForRelease();
        held->reachedOwner = owner.call ([] {});
    });
    worker.add ([queuedRan] (const DetachableWorker::Owner&) { *queuedRan = true; });
    {
        std::unique_lock<std::mutex> lock (held->mutex);
        ASSERT_TRUE (held->changed.wait_for (lock, std::chrono::seconds (20), [&] { return held->started; }));
    }

    EXPECT_FALSE (worker.finish (10));
    EXPECT_EQ (DetachableWorker::getNumThreadsLetGo(), letGoBefore + 1);

    auto nextRan = std::make_shared<std::atomic<bool>> (false);
    auto nextReachedOwner = std::make_shared<std::atomic<bool>> (false);
    worker.add ([nextRan, nextReachedOwner] (const DetachableWorker::Owner& owner) {
        *nextRan = true;
        *nextReachedOwner = owner.call ([] {});
    });
    EXPECT_TRUE (worker.waitUntilIdle (20000));
    EXPECT_TRUE (nextRan->load());
    EXPECT_TRUE (nextReachedOwner->load());

    {
        const std::lock_guard<std::mutex> lock (held->mutex);
        held->released = true;
    }
    held->changed.notify_all();
    for (int i = 0; i < 4000 && DetachableWorker::getNumThreadsLetGo() != letGoBefore; ++i)
        juce::Thread::sleep (5);
    EXPECT_EQ (DetachableWorker::getNumThreadsLetGo(), letGoBefore);
    EXPECT_FALSE (held->reachedOwner);
    EXPECT_FALSE (queuedRan->load());

    EXPECT_TRUE (worker.finish (-1));
}
} // namespace vesk
