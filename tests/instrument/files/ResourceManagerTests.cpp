#include "instrument/files/ResourceManager.h"

#include <gtest/gtest.h>

namespace vesk
{
namespace
{
// A resource identified by a key; records its deletion.
struct KeyedResource : public Resource
{
    KeyedResource (const juce::String& k, juce::StringArray& deletedKeys) : key (k), deleted (deletedKeys) {}
    ~KeyedResource() override { deleted.add (key); }

    juce::String getName() const override { return key; }
    bool canBeKept() override { return true; }
    bool isKept() override { return kept; }
    void setKept (bool k) override { kept = k; }
    void load() override { ++loads; }
    double getProgress() override { return progress; }
    bool hasLoadFailed() override { return failed; }

    juce::String key;
    juce::StringArray& deleted;
    bool kept = false;
    double progress = 1.0;
    bool failed = false;
    int loads = 0;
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
    EXPECT_EQ (other.getManager()->getNumRetired(), 0);
}

TEST_F (ResourceManagerTest, ARefusedNewResourceDoesNotKeepTheClient)
{
    struct Refusing : public KeyedClient
    {
        using KeyedClient::KeyedClient;
        bool matches (Resource* r) override { return r == nullptr; }
    };

    KeyedClient keeper ("keeper", deleted);
    keeper.request (false);
    auto* manager = keeper.getManager();
    {
        Refusing refusing ("made", deleted);
        refusing.request (true);
        EXPECT_EQ (refusing.getResource(), nullptr);
        ASSERT_EQ (manager->getNumResources(), 2);
        EXPECT_EQ (manager->getResource (1)->getNumClients(), 0);
    }
    manager->purge();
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

TEST_F (ResourceManagerTest, DestroyedLastClientRetiresAndANewClientGetsANewResource)
{
    KeyedClient keeper ("keeper", deleted);
    keeper.request (false);
    auto* manager = keeper.getManager();

    Resource* old = nullptr;
    {
        KeyedClient gone ("kick", deleted);
        gone.request (false);
        old = gone.getResource();
    }
    EXPECT_EQ (manager->getNumRetired(), 1);
    EXPECT_FALSE (manager->isActive (old));
    EXPECT_TRUE (deleted.isEmpty());

    KeyedClient again ("kick", deleted);
    again.request (false);
    EXPECT_NE (again.getResource(), nullptr);
    EXPECT_EQ (manager->getNumRows(), 2);

    manager->purge();
    EXPECT_EQ (deleted, juce::StringArray ("kick"));
    EXPECT_EQ (manager->getNumRetired(), 0);
}

TEST_F (ResourceManagerTest, ReleasedResourcesStayUntilPurgedUnlessKept)
{
    KeyedClient a ("a", deleted), b ("b", deleted);
    a.request (false);
    b.request (false);
    auto* manager = a.getManager();
    auto* resourceB = b.get();

    a.release();
    b.release();
    EXPECT_EQ (a.lost, 1);
    EXPECT_EQ (manager->getNumResources(), 2);

    resourceB->setKept (true);
    manager->purge();
    EXPECT_EQ (deleted, juce::StringArray ("a"));
    EXPECT_TRUE (manager->isActive (resourceB));

    manager->purge(); // nothing left to purge
    EXPECT_EQ (manager->getNumResources(), 1);

    // A released resource can be matched again.
    b.request (false);
    EXPECT_EQ (b.getResource(), resourceB);
    resourceB->setKept (false);
}

TEST_F (ResourceManagerTest, LastClientGoneDeletesWhatNobodyUsesAndTheManager)
{
    {
        KeyedClient a ("a", deleted);
        a.request (false);
        {
            KeyedClient b ("b", deleted);
            b.request (false);
        }
        EXPECT_TRUE (deleted.isEmpty()); // b's resource waits in the retired list
    }
    EXPECT_EQ (deleted.size(), 2);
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
