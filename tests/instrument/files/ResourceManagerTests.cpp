#include "instrument/files/ResourceManager.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace vesk
{
namespace
{
// A resource identified by a key; records its deletion.
struct KeyedResource : public Resource
{
    KeyedResource (const juce::String& k, juce::StringArray& deletedKeys) : key (k), deleted (deletedKeys) {}
    ~KeyedResource() override
    {
        deleted.add (key);
        deletedOnMessageThread = juce::MessageManager::existsAndIsCurrentThread();
    }

    juce::String getName() const override { return key; }
    bool canBeKept() override { return true; }
    bool isKept() override { return kept; }
    void setKept (bool k) override { kept = k; }
    void load() override { ++loads; }
    double getProgress() override { return progress; }
    bool hasLoadFailed() override { return failed; }
    void releaseFiles() override { ++releases; }

    static inline bool deletedOnMessageThread = false;

    juce::String key;
    juce::StringArray& deleted;
    bool kept = false;
    double progress = 1.0;
    bool failed = false;
    int loads = 0;
    int releases = 0;
};

// A client that accepts resources with its key and makes new ones for it.
struct KeyedClient : public ResourceClient
{
    KeyedClient (const juce::String& k, juce::StringArray& deletedKeys) : key (k), deleted (deletedKeys) {}

    Resource* createResource() override
    {
        if (! canCreate)
            return nullptr;

        auto* r = new KeyedResource (key, deleted);
        r->progress = newProgress;
        r->failed = newFails;
        return r;
    }

    bool matches (Resource* r) override
    {
        if (r == nullptr)
        {
            ++lost;
            return true;
        }

        offered.add (r);
        auto* keyed = dynamic_cast<KeyedResource*> (r);
        return keyed != nullptr && keyed->key == key;
    }

    KeyedResource* get() const { return dynamic_cast<KeyedResource*> (getResource()); }

    juce::String key;
    juce::StringArray& deleted;
    bool canCreate = true;
    double newProgress = 1.0;
    bool newFails = false;
    juce::Array<Resource*> offered;
    int lost = 0;
};

class ResourceManagerTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Every test leaves no client behind, so the manager is gone with its resources.
        EXPECT_EQ (ResourceManager::getInstanceWithoutCreating(), nullptr);
    }

    juce::StringArray deleted;
};
} // namespace

TEST_F (ResourceManagerTest, ClientsOfOneKeyShareOneResourceAndOtherKeysGetTheirOwn)
{
    KeyedClient a ("kick", deleted), b ("kick", deleted), c ("snare", deleted);
    a.request (true);
    b.request (true);
    c.request (false);

    auto* manager = a.getManager();
    ASSERT_NE (a.get(), nullptr);
    EXPECT_EQ (a.get(), b.get());
    EXPECT_NE (a.get(), c.get());
    EXPECT_EQ (a.get()->getNumClients(), 2);
    EXPECT_EQ (a.get()->loads, 1);
    EXPECT_EQ (manager->getNumRows(), 2);
    EXPECT_EQ (manager->getNumClients(), 3);
}

// Making and loading a resource read its file: the registry's lock is free meanwhile, for the
// restores of the host's other threads. Two clients of one key making theirs at once end sharing
// one, and the other is let go.
TEST_F (ResourceManagerTest, ResourcesAreMadeOutsideTheLockAndOneMadeTwiceAtOnceIsShared)
{
    struct Meeting : public KeyedClient
    {
        Meeting (const juce::String& k, juce::StringArray& d, std::atomic<int>& m) : KeyedClient (k, d), making (m) {}

        Resource* createResource() override
        {
            // The other client's request holds the lock for a moment while it walks the lists:
            // the lock must come free while this one is being made, not be free at one instant.
            std::thread other ([this] {
                const auto end = juce::Time::getMillisecondCounter() + 2000;
                while (! lockFree && juce::Time::getMillisecondCounter() < end)
                {
                    lockFree = ResourceManager::getLock().tryEnter();
                    if (lockFree)
                        ResourceManager::getLock().exit();
                    else
                        juce::Thread::sleep (1);
                }
            });
            other.join();

            // Both make theirs before either enters it (the other's wait ends after 5 s).
            ++making;
            const auto end = juce::Time::getMillisecondCounter() + 5000;
            while (making.load() < 2 && juce::Time::getMillisecondCounter() < end)
                juce::Thread::sleep (1);
            return KeyedClient::createResource();
        }

        std::atomic<int>& making;
        bool lockFree = false;
    };

    std::atomic<int> making { 0 };
    Meeting first ("kick", deleted, making), second ("kick", deleted, making);
    std::thread host ([&] { second.request (true); });
    first.request (true);
    host.join();
    test::pumpPending();

    EXPECT_TRUE (first.lockFree);
    EXPECT_TRUE (second.lockFree);
    EXPECT_EQ (making.load(), 2);
    ASSERT_NE (first.get(), nullptr);
    EXPECT_EQ (first.get(), second.get());
    EXPECT_EQ (first.get()->getNumClients(), 2);
    EXPECT_EQ (first.getManager()->getNumResources(), 1);
    EXPECT_EQ (deleted, juce::StringArray ("kick"));
}

TEST_F (ResourceManagerTest, OfferedEveryResourceAndAttachedToTheLowestIndex)
{
    KeyedClient first ("x", deleted), second ("y", deleted);
    first.request (false);
    second.request (false);

    // A client accepting both keys.
    struct Greedy : public KeyedClient
    {
        using KeyedClient::KeyedClient;
        bool matches (Resource* r) override { if (r != nullptr) offered.add (r); return r != nullptr; }
    } greedy ("z", deleted);

    greedy.request (false);
    EXPECT_EQ (greedy.offered.size(), 2);
    EXPECT_EQ (greedy.getResource(), first.getResource());
    EXPECT_EQ (first.get()->getNumClients(), 2);
    EXPECT_EQ (second.get()->getNumClients(), 1);
}

TEST_F (ResourceManagerTest, ClientThatMakesNothingChangesNothing)
{
    KeyedClient other ("other", deleted);
    other.request (false);

    KeyedClient barren ("none", deleted);
    barren.canCreate = false;
    barren.request (true);

    EXPECT_EQ (barren.getResource(), nullptr);
    EXPECT_EQ (other.getManager()->getNumResources(), 1);
    EXPECT_EQ (other.getManager()->getNumDropped(), 0);
    EXPECT_TRUE (deleted.isEmpty());
}

TEST_F (ResourceManagerTest, ARefusedNewResourceIsDeletedAtOnce)
{
    struct Refusing : public KeyedClient
    {
        using KeyedClient::KeyedClient;
        bool matches (Resource* r) override { return r == nullptr; }
    };

    KeyedClient keeper ("keeper", deleted);
    keeper.request (false);
    auto* manager = keeper.getManager();

    Refusing refusing ("made", deleted);
    refusing.request (true);
    EXPECT_EQ (refusing.getResource(), nullptr);
    EXPECT_EQ (manager->getNumResources(), 1);
    EXPECT_EQ (deleted, juce::StringArray ("made"));
}

TEST_F (ResourceManagerTest, WaitEndsWhenTheLoadFails)
{
    KeyedClient client ("broken", deleted);
    client.newProgress = 0.0;
    client.newFails = true;
    client.request (true); // would spin forever if the wait ignored the failure
    EXPECT_NE (client.getResource(), nullptr);
}

// However a resource loses its last client, it is let go of at once: it lets go of its files,
// leaves the active list, is deleted (here, on the message thread, at once), and a client asking
// for its key again gets a new one. A resource that keeps another client stays.
TEST_F (ResourceManagerTest, AResourceWhoseLastClientLeavesIsDeletedAndMadeAnewWhenAskedFor)
{
    const std::pair<const char*, std::function<void (std::unique_ptr<KeyedClient>&)>> ways[] = {
        { "destroyed", [] (std::unique_ptr<KeyedClient>& c) { c.reset(); } },
        { "released", [] (std::unique_ptr<KeyedClient>& c) { c->release(); } },
        { "moved to another key", [] (std::unique_ptr<KeyedClient>& c) { c->key = "other"; c->request (false); } },
        { "moved by setResource", [] (std::unique_ptr<KeyedClient>& c) { c->setResource (nullptr); } },
    };

    KeyedClient keeper ("keeper", deleted);
    keeper.request (false);
    auto* manager = keeper.getManager();

    for (const auto& [way, leave] : ways)
    {
        SCOPED_TRACE (way);
        deleted.clearQuick();
        auto leaving = std::make_unique<KeyedClient> ("kick", deleted);
        KeyedClient sharing ("kick", deleted);
        leaving->request (false);
        sharing.request (false);
        auto* old = leaving->get();
        ASSERT_NE (old, nullptr);

        leave (leaving);
        EXPECT_TRUE (manager->isActive (old)); // still used by the other client
        EXPECT_EQ (old->releases, 0);

        sharing.release();
        EXPECT_FALSE (manager->isActive (old));
        EXPECT_EQ (deleted, juce::StringArray ("kick"));
        EXPECT_EQ (manager->getNumDropped(), 0);

        KeyedClient again ("kick", deleted);
        again.request (false);
        EXPECT_NE (again.getResource(), nullptr);
        EXPECT_EQ (again.get()->loads, 1);
    }
    EXPECT_EQ (manager->getNumResources(), 1);
}

// A resource left by a client on another thread than the message thread (a host restoring or
// removing an instance) lets go of its files and leaves the active list at once, but views may be
// drawing it there: it is deleted on the message thread.
TEST_F (ResourceManagerTest, AResourceLeftOnAnotherThreadIsDeletedOnTheMessageThread)
{
    KeyedClient keeper ("keeper", deleted);
    keeper.request (false);
    auto* manager = keeper.getManager();

    auto leaving = std::make_unique<KeyedClient> ("kick", deleted);
    leaving->request (false);
    auto* old = leaving->get();
    int releasesWhenLeft = 0;
    std::thread ([&] {
        leaving->release();
        releasesWhenLeft = old->releases;
        leaving.reset();
    }).join();

    EXPECT_EQ (releasesWhenLeft, 1);
    EXPECT_FALSE (manager->isActive (old));
    EXPECT_TRUE (deleted.isEmpty());
    EXPECT_EQ (manager->getNumDropped(), 1);

    KeyedResource::deletedOnMessageThread = false;
    test::pumpPending();
    EXPECT_EQ (deleted, juce::StringArray ("kick"));
    EXPECT_TRUE (KeyedResource::deletedOnMessageThread);
    EXPECT_EQ (manager->getNumDropped(), 0);
}

TEST_F (ResourceManagerTest, AKeptResourceStaysWithoutClientsAndIsOfferedAgain)
{
    KeyedClient a ("a", deleted), b ("b", deleted);
    a.request (false);
    b.request (false);
    auto* manager = a.getManager();
    auto* resourceB = b.get();
    resourceB->setKept (true);

    a.release();
    b.release();
    EXPECT_EQ (a.lost, 1);
    EXPECT_EQ (deleted, juce::StringArray ("a"));
    EXPECT_TRUE (manager->isActive (resourceB));
    EXPECT_EQ (resourceB->releases, 0);

    manager->purge(); // a kept resource survives a purge
    EXPECT_EQ (manager->getNumResources(), 1);

    b.request (false);
    EXPECT_EQ (b.getResource(), resourceB);

    // Not kept any more, it goes with a purge once it has no client.
    resourceB->setKept (false);
    b.release();
    EXPECT_EQ (deleted, juce::StringArray ({ "a", "b" }));
}

TEST_F (ResourceManagerTest, LastClientGoneDeletesWhatNobodyUsesAndTheManager)
{
    {
        KeyedClient a ("a", deleted);
        a.request (false);
        a.getResource()->setKept (true);
        {
            KeyedClient b ("b", deleted);
            b.request (false);
        }
        EXPECT_EQ (deleted, juce::StringArray ("b"));
        a.release();
        EXPECT_EQ (a.getManager()->getNumResources(), 1); // kept
    }
    EXPECT_EQ (deleted.size(), 2); // kept ones too: no client is left to use them
    // TearDown checks that the manager itself is gone.
}

TEST_F (ResourceManagerTest, TableShowsTheActiveResourcesAndTogglesTheKeepFlag)
{
    KeyedClient a ("a", deleted), b ("b", deleted);
    a.request (false);
    b.request (false);
    auto* manager = a.getManager();
    ASSERT_EQ (manager->getNumRows(), 2);

    juce::Image image (juce::Image::ARGB, 40, 10, true);
    {
        juce::Graphics g (image);
        for (int row : { -1, 0, 1, 2 })
            for (int column = 0; column <= 5; ++column)
                manager->paintCell (g, row, column, 40, 10, false);
        manager->paintRowBackground (g, 0, 40, 10, true);
    }
    EXPECT_EQ (image.getPixelAt (20, 5), juce::Colours::red);

    struct Count : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++n; }
        int n = 0;
    } changes;
    manager->addChangeListener (&changes);

    const juce::MouseEvent click (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f,
                                  0.0f, 0.0f, nullptr, nullptr, juce::Time(), {}, juce::Time(), 1, false);
    manager->cellClicked (1, 3, click);
    EXPECT_TRUE (b.get()->isKept());
    manager->cellClicked (1, 3, click);
    EXPECT_FALSE (b.get()->isKept());
    manager->cellClicked (7, 3, click); // outside the table: only the change message
    manager->dispatchPendingMessages();
    EXPECT_EQ (changes.n, 1);
    manager->removeChangeListener (&changes);
}

TEST_F (ResourceManagerTest, DeletedResourceDetachesItsClients)
{
    KeyedClient a ("a", deleted), keeper ("k", deleted);
    a.request (false);
    keeper.request (false);

    a.get()->setKept (false);
    auto* manager = a.getManager();
    delete a.getResource();

    EXPECT_EQ (a.getResource(), nullptr);
    EXPECT_EQ (a.lost, 1);
    EXPECT_EQ (manager->getNumResources(), 1);
}
} // namespace vesk
