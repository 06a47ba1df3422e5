/*
 * Checks the class message broadcaster: listeners hear each message in reverse order of
 * registration, a duplicate or null registration is ignored, a skip count swallows the next sends,
 * and listeners may add or remove listeners, or send again, while a message is being delivered. A
 * shared log of (listener name, code) pairs records the order of delivery, and optional
 * per-listener actions change the broadcaster mid-delivery. Two further tests check that delivery
 * allocates no memory and that a ChangeTransporter passes on a source's change messages as its
 * own.
 */
#include <gtest/gtest.h>

#include "framework/objects/ChangeTransporter.h"
#include "framework/objects/ClassMessageBroadcaster.h"
#include "tests/framework/objects/ChangeCounter.h"
#include "tests/support/AllocationCounter.h"

namespace
{
using Heard = std::vector<std::pair<char, int>>;

// Logs what it hears; may run an action on each message.
struct Listener : vesk::ClassMessageListener
{
    Listener (char n, Heard& h) : name (n), heard (h) {}

    // The action runs only after the entry is logged, so a listener that changes the broadcaster
    // has already recorded the message it is handling.
    void handleClassMessage (vesk::ClassMessageBroadcaster* sender, int code) override
    {
        EXPECT_NE (sender, nullptr);
        heard.emplace_back (name, code);
        if (onMessage)
            onMessage();
    }

    char name;
    Heard& heard;
    std::function<void()> onMessage;
};

// Three listeners a, b, c (registered in that order when added) and a spare d.
struct Chain
{
    void addAll()
    {
        for (auto* l : { &a, &b, &c })
            broadcaster.addClassMessageListener (l);
    }

    Heard heard;
    // d is left out of addAll, so tests can remove a listener that was never registered or add one
    // during delivery.
    Listener a { 'a', heard }, b { 'b', heard }, c { 'c', heard }, d { 'd', heard };
    vesk::ClassMessageBroadcaster broadcaster;
};

struct ClassMessages : Chain, ::testing::Test
{
};

TEST_F (ClassMessages, LastRegisteredHearsFirstAndEachListenerOnce)
{
    addAll();
    // Adding b a second time and adding nullptr leave the count at three, so duplicates and null
    // are ignored.
    broadcaster.addClassMessageListener (&b);
    broadcaster.addClassMessageListener (nullptr);
    EXPECT_EQ (broadcaster.getNumClassMessageListeners(), 3);

    broadcaster.sendClassMessage (7);
    EXPECT_EQ (heard, (Heard { { 'c', 7 }, { 'b', 7 }, { 'a', 7 } }));

    broadcaster.removeClassMessageListener (&b);
    broadcaster.removeClassMessageListener (&d);
    heard.clear();
    broadcaster.sendClassMessage (1);
    EXPECT_EQ (heard, (Heard { { 'c', 1 }, { 'a', 1 } }));
}

TEST_F (ClassMessages, SkippingSwallowsTheNextMessagesOnly)
{
    broadcaster.skipNextMessages (1);
    broadcaster.sendClassMessage (0); // no listeners: the counter still counts down
    addAll();
    broadcaster.sendClassMessage (1);
    EXPECT_EQ (heard.size(), 3u);

    heard.clear();
    broadcaster.skipNextMessages (2);
    broadcaster.sendClassMessage (2);
    broadcaster.sendClassMessage (3);
    EXPECT_TRUE (heard.empty());
    broadcaster.sendClassMessage (4);
    EXPECT_EQ (heard.size(), 3u);

    // A negative count swallows nothing, and does not eat into counts added later.
    heard.clear();
    broadcaster.skipNextMessages (-5);
    broadcaster.sendClassMessage (5);
    EXPECT_EQ (heard.size(), 3u);
    broadcaster.skipNextMessages (1);
    // Skip 1 swallows message 6; message 7 reaches c, b and a, taking the log from 3 to 6 entries
    // with ('a', 7) last.
    broadcaster.sendClassMessage (6);
    broadcaster.sendClassMessage (7);
    EXPECT_EQ (heard.size(), 6u);
    EXPECT_EQ (heard.back(), (std::pair<char, int> ('a', 7)));
}

TEST_F (ClassMessages, ListenersMayRemoveThemselvesOrOthersDuringDelivery)
{
    struct Case
    {
        const char* what;
        std::function<void (Chain&)> arrange;
        Heard expected;
    };

    const Case cases[] = {
        { "c removes itself",
          [] (Chain& t) { t.c.onMessage = [&t] { t.broadcaster.removeClassMessageListener (&t.c); }; },
          { { 'c', 0 }, { 'b', 0 }, { 'a', 0 } } },
        { "c removes a, which has not heard it yet",
          [] (Chain& t) { t.c.onMessage = [&t] { t.broadcaster.removeClassMessageListener (&t.a); }; },
          { { 'c', 0 }, { 'b', 0 } } },
        { "b removes c, which has heard it",
          [] (Chain& t) { t.b.onMessage = [&t] { t.broadcaster.removeClassMessageListener (&t.c); }; },
          { { 'c', 0 }, { 'b', 0 }, { 'a', 0 } } },
        { "c removes everyone",
          [] (Chain& t) {
              t.c.onMessage = [&t] {
                  for (auto* l : { &t.a, &t.b, &t.c })
                      t.broadcaster.removeClassMessageListener (l);
              };
          },
          { { 'c', 0 } } },
        { "c adds d, which hears the next message only",
          [] (Chain& t) { t.c.onMessage = [&t] { t.broadcaster.addClassMessageListener (&t.d); }; },
          { { 'c', 0 }, { 'b', 0 }, { 'a', 0 } } },
        { "b sends again from inside, then a is removed by the inner delivery",
          [] (Chain& t) {
              // Trace: c and b hear 0; b clears its own action so the inner send cannot recurse,
              // arms c and sends 9; c hears 9 and removes a, and b hears 9; back in the outer
              // delivery a is gone as well, so a hears neither message.
              t.b.onMessage = [&t] {
                  t.b.onMessage = nullptr;
                  t.c.onMessage = [&t] { t.broadcaster.removeClassMessageListener (&t.a); };
                  t.broadcaster.sendClassMessage (9);
              };
          },
          { { 'c', 0 }, { 'b', 0 }, { 'c', 9 }, { 'b', 9 } } },
    };

    for (auto& testCase : cases)
    {
        // Each case gets its own fresh Chain, apart from the fixture's, so one case's actions
        // cannot reach the next.
        Chain t;
        t.addAll();
        testCase.arrange (t);
        t.broadcaster.sendClassMessage (0);
        EXPECT_EQ (t.heard, testCase.expected) << testCase.what;
    }
}

TEST_F (ClassMessages, AListenerAddedDuringDeliveryHearsTheNextMessage)
{
    addAll();
    c.onMessage = [this] { broadcaster.addClassMessageListener (&d); };
    broadcaster.sendClassMessage (0);
    c.onMessage = nullptr;
    heard.clear();
    broadcaster.sendClassMessage (1);
    // d, added while 0 was being delivered, did not hear 0; as the last one registered it hears 1
    // first.
    EXPECT_EQ (heard.front(), (std::pair<char, int> ('d', 1)));
}

TEST_F (ClassMessages, DeliveryAllocatesNothing)
{
    addAll();
    // Reserving room for the log keeps its growth out of the count, so only the broadcaster's work
    // is measured, for both a delivered and a skipped send.
    heard.reserve (8);
    ScopedAllocationCounter allocations;
    broadcaster.sendClassMessage (1);
    broadcaster.skipNextMessages (1);
    broadcaster.sendClassMessage (2);
    EXPECT_EQ (allocations.count(), 0u);
}

TEST (ChangeTransporter, RelaysEveryChangeAsItsOwn)
{
    vesk::ChangeTransporter transporter;
    juce::ChangeBroadcaster source;
    source.addChangeListener (&transporter);
    vesk::test::ChangeCounter relayed (transporter);

    source.sendChangeMessage();
    // Dispatching the source delivers its change to the transporter; flush then dispatches the
    // transporter's own pending message and counts it once.
    source.dispatchPendingMessages();
    EXPECT_EQ (relayed.flush(), 1);
    source.removeChangeListener (&transporter);
}
} // namespace
