#include "framework/objects/MessageThreadBatch.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <numeric>
#include <thread>
#include <vector>

namespace
{
using vesk::MessageThreadBatch;

// Host threads handing items over while the message thread is busy post one message for them all,
// however many there are; the handler takes them in one batch, and the next item after that posts
// the next message.
TEST (MessageThreadBatch, PostsOneMessageForAllItemsThatWait)
{
    vesk::test::pumpPending();
    std::atomic<int> posted { 0 };
    std::vector<std::vector<int>> batches;
    MessageThreadBatch<int> batch ([&] (std::vector<int>& items) { batches.push_back (items); },
                                   [&] (std::function<void()> message) {
                                       ++posted;
                                       return juce::MessageManager::callAsync (std::move (message));
                                   });

    constexpr int threads = 4, itemsEach = 250;
    std::vector<std::thread> hosts;
    for (int t = 0; t < threads; ++t)
        hosts.emplace_back ([&batch, t] {
            for (int i = 0; i < itemsEach; ++i)
                batch.add (t * itemsEach + i);
        });
    for (auto& host : hosts)
        host.join();
    EXPECT_EQ (posted.load(), 1);

    vesk::test::pumpPending();
    ASSERT_EQ (batches.size(), 1u);
    std::vector<int> all (threads * itemsEach);
    std::iota (all.begin(), all.end(), 0);
    std::sort (batches[0].begin(), batches[0].end());
    EXPECT_EQ (batches[0], all);

    batch.add (-1);
    EXPECT_EQ (posted.load(), 2);
    vesk::test::pumpPending();
    ASSERT_EQ (batches.size(), 2u);
    EXPECT_EQ (batches[1], std::vector<int> { -1 });
}

// With no message thread to take the message, each item goes at once on the thread that hands it
// over, without the handler, and the next item tries to post again.
TEST (MessageThreadBatch, WithoutAMessageThreadItemsGoAtOnce)
{
    int posted = 0, handled = 0;
    MessageThreadBatch<std::shared_ptr<int>> batch ([&] (auto&) { ++handled; },
                                                    [&] (std::function<void()>) { ++posted; return false; });
    for (int i = 1; i <= 2; ++i)
    {
        auto item = std::make_shared<int> (i);
        const std::weak_ptr<int> handedOver = item;
        batch.add (std::move (item));
        EXPECT_TRUE (handedOver.expired());
        EXPECT_EQ (posted, i);
    }
    vesk::test::pumpPending();
    EXPECT_EQ (handled, 0);
}
} // namespace
