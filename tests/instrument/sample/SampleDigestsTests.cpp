#include <gtest/gtest.h>

#include "instrument/files/RegularFile.h"
#include "instrument/sample/SampleDigests.h"
#include "tests/instrument/sample/StalledShare.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace vesk
{
using namespace vesk::testing;

namespace
{
// One digest asked of the queue, as a client keeps it.
struct Taken
{
    juce::File file;
    std::atomic<bool> done { false };
    FileContent content;
};

std::shared_ptr<Taken> take (SampleDigests& digests, const juce::File& file)
{
    auto taken = std::make_shared<Taken>();
    taken->file = file;
    digests.add ([taken] (const std::function<void()>& readReturned) {
        taken->content = contentOfRegularFile (taken->file, [&readReturned] {
            readReturned();
            return false;
        });
        taken->done = true;
    });
    return taken;
}

bool waitFor (const std::function<bool()>& condition, int timeoutMs = 20000)
{
    for (int waited = 0; ! condition(); waited += 5)
    {
        if (waited > timeoutMs)
            return false;
        juce::Thread::sleep (5);
    }
    return true;
}
} // namespace

// Digests of files on a share that stops answering, asked before one of a local file: each read
// that stalls while others wait is let go, but no more than the bound at once; past it the queue
// waits for one of them, so the threads a dead share holds do not grow with the samples asked of
// it. Once the reads return, every digest arrives, the ones let go included, and their threads end.
TEST (SampleDigests, LetsGoOfNoMoreStalledReadsThanItsBound)
{
    StalledShare s;
    ASSERT_TRUE (s.written);
    auto& stall = *s.stall;
    const auto letGoBefore = DetachableWorker::getNumThreadsLetGo();

    constexpr int stalledAfterMs = 20, bound = 2;
    auto digests = std::make_unique<SampleDigests> (stalledAfterMs, bound);
    std::vector<std::shared_ptr<Taken>> taken;
    for (int i = 0; i < bound + 2; ++i)
        taken.push_back (take (*digests, s.onShare));
    taken.push_back (take (*digests, s.local));

    // The read under way and the ones let go wait; many stall periods later there are no more.
    ASSERT_TRUE (stall.waitForStalledReads (bound + 1, 20000));
    juce::Thread::sleep (stalledAfterMs * 10);
    EXPECT_EQ (stall.getNumStalledReads(), bound + 1);
    EXPECT_EQ (digests->getNumReadsLetGo(), bound);
    EXPECT_EQ (DetachableWorker::getNumThreadsLetGo(), letGoBefore + bound);
    EXPECT_FALSE (taken.back()->done.load()) << "the local digest waits while the bound is reached";

    stall.release();
    EXPECT_TRUE (waitFor ([&] {
        for (auto& t : taken)
            if (! t->done.load())
                return false;
        return true;
    }));
    for (size_t i = 0; i + 1 < taken.size(); ++i)
        EXPECT_EQ (taken[i]->content.md5, s.shareContent.md5) << i;
    EXPECT_EQ (taken.back()->content.md5, s.localContent.md5);
    EXPECT_EQ (taken.back()->content.size, s.localContent.size);
    EXPECT_TRUE (waitFor ([&] { return DetachableWorker::getNumThreadsLetGo() == letGoBefore; }));
    EXPECT_EQ (digests->getNumReadsLetGo(), 0);
}

// A digest is let go only once its read has begun: one that still waits for the reader's thread
// to take it up (a busy machine can take a while to start a thread) has nothing stalled, and
// letting its thread go would drop it unread. With no patience at all, so that every read under
// way is let go the moment another waits, every digest asked still arrives and no read is left
// counted as let go.
TEST (SampleDigests, EveryDigestArrivesHoweverSoonReadsAreLetGo)
{
    StalledShare s;
    ASSERT_TRUE (s.written);
    s.stall->release();

    auto digests = std::make_unique<SampleDigests> (0, 4);
    std::vector<std::shared_ptr<Taken>> taken;
    for (int i = 0; i < 40; ++i)
        taken.push_back (take (*digests, i % 2 == 0 ? s.local : s.onShare));

    EXPECT_TRUE (waitFor ([&] {
        for (auto& t : taken)
            if (! t->done.load())
                return false;
        return true;
    }));
    for (size_t i = 0; i < taken.size(); ++i)
        EXPECT_EQ (taken[i]->content.md5, (i % 2 == 0 ? s.localContent : s.shareContent).md5) << i;
    EXPECT_TRUE (waitFor ([&] { return digests->getNumReadsLetGo() == 0; }));
}

// Stalls again and again, each time while another digest waits, each read let go returning
// before the next stalls: every stall is let go in its turn, the bound counting only the reads
// that have not returned, so the digest waiting behind the last stall arrives as soon as the
// ones before it did.
TEST (SampleDigests, ReadsThatReturnedLeaveTheBoundFree)
{
    // A read that returns only when let through.
    struct Gate
    {
        std::mutex mutex;
        std::condition_variable changed;
        bool open = false;

        void pass()
        {
            std::unique_lock<std::mutex> lock (mutex);
            changed.wait (lock, [this] { return open; });
        }
        void letThrough()
        {
            const std::lock_guard<std::mutex> lock (mutex);
            open = true;
            changed.notify_all();
        }
    };

    constexpr int stalledAfterMs = 20, bound = 2, stalls = bound + 2;
    // Whatever the outcome, no read is left stalled once the test ends.
    struct Gates : std::vector<std::shared_ptr<Gate>>
    {
        ~Gates()
        {
            for (auto& g : *this)
                g->letThrough();
        }
    } gates;
    for (int i = 0; i < stalls; ++i)
        gates.push_back (std::make_shared<Gate>());

    auto digests = std::make_unique<SampleDigests> (stalledAfterMs, bound);
    for (int i = 0; i < stalls; ++i)
    {
        SCOPED_TRACE (i);
        auto gate = gates[(size_t) i];
        digests->add ([gate] (const std::function<void()>&) { gate->pass(); });
        auto behind = std::make_shared<std::atomic<bool>> (false);
        digests->add ([behind] (const std::function<void()>&) { *behind = true; });

        EXPECT_TRUE (waitFor ([&] { return behind->load(); })) << "the digest behind the stall arrives";
        EXPECT_EQ (digests->getNumReadsLetGo(), 1);
        gate->letThrough();
        EXPECT_TRUE (waitFor ([&] { return digests->getNumReadsLetGo() == 0; }));
    }
}
} // namespace vesk
