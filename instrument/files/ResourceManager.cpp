#include "instrument/files/ResourceManager.h"

namespace vesk
{
std::atomic<ResourceManager*> ResourceManager::instance { nullptr };

namespace
{
bool beingCreated = false; // only touched under the registry's lock

// Drops a reference to the manager under the registry's lock: the last one deletes the manager,
// which must not happen while another thread takes the instance up again.
void releaseManager (ResourceManager::Ptr& manager)
{
    const juce::ScopedLock sl (ResourceManager::getLock());
    manager = nullptr;
}
} // namespace

juce::CriticalSection& ResourceManager::getLock()
{
    static juce::CriticalSection lock;
    return lock;
}

ResourceManager::~ResourceManager()
{
    // Only ever reached under the registry's lock (see releaseManager).
    ResourceManager* self = this;
    instance.compare_exchange_strong (self, nullptr);
}

ResourceManager* ResourceManager::getInstance()
{
    const juce::ScopedLock sl (getLock());

    if (instance.load() == nullptr && ! beingCreated)
    {
        beingCreated = true;
        auto* created = new ResourceManager();
        beingCreated = false;
        instance.store (created);
    }

    return instance.load();
}

int ResourceManager::getNumResources() const
{
    const juce::ScopedLock sl (getLock());
    return resources.size();
}

Resource* ResourceManager::getResource (int index) const
{
    const juce::ScopedLock sl (getLock());
    return resources[index];
}

int ResourceManager::getNumDropped() const
{
    const juce::ScopedLock sl (getLock());
    return dropped.size();
}

int ResourceManager::getNumClients() const
{
    const juce::ScopedLock sl (getLock());
    return clients.size();
}

bool ResourceManager::isActive (const Resource* resource) const
{
    const juce::ScopedLock sl (getLock());
    return resources.contains (resource);
}

void ResourceManager::findOrCreate (ResourceClient* client, bool wait)
{
    if (client == nullptr)
        return;

    // What the client leaves is let go after the walk, which a shorter list would cut short.
    // Answers whether the client took one of the active resources.
    juce::Array<Resource*> left;
    const auto walk = [this, client, &left] (const Resource* except)
    {
        bool found = false;
        for (int i = resources.size(); --i >= 0;)
        {
            auto* r = resources[i];
            if (r != nullptr && r != except && client->matches (r))
            {
                left.add (client->attach (r));
                found = true;
            }
        }
        return found;
    };

    {
        const juce::ScopedLock sl (getLock());
        const bool found = walk (nullptr);
        for (auto* r : left)
            dropIfUnused (r);
        if (found)
            return;
    }

    // None fits: a new one is made and loaded outside the lock, which the host's threads want for
    // their own restores meanwhile; making and loading read the file. It is entered only once
    // loaded, so no client is offered one before.
    auto* made = client->createResource();
    if (made == nullptr)
        return;

    {
        const juce::ScopedLock sl (getLock());
        made->clients.addIfNotAlreadyThere (client);
    }
    made->load();
    if (wait)
        while (made->getProgress() < 1.0 && ! made->hasLoadFailed())
            juce::Thread::sleep (5);

    const juce::ScopedLock sl (getLock());
    left.clearQuick();
    made->clients.removeAllInstancesOf (client);

    // Another thread may have entered one for the same file meanwhile: instances naming one file
    // share one, and the one made here is let go.
    if (walk (made))
    {
        if (resources.contains (made))
        {
            left.add (made);
        }
        else
        {
            made->releaseFiles();
            dropped.add (made);
        }
    }
    else
    {
        if (client->matches (made))
            left.add (client->attach (made));
        addResource (made);
        left.add (made); // nobody uses a refused one
    }

    for (auto* r : left)
        dropIfUnused (r);
}

void ResourceManager::purge()
{
    {
        const juce::ScopedLock sl (getLock());
        dropAllUnused (false);
    }
    deleteDropped();
}

void ResourceManager::addResource (Resource* resource)
{
    const juce::ScopedLock sl (getLock());
    if (resource != nullptr && ! resources.contains (resource))
        resources.add (resource);
}

void ResourceManager::addClient (ResourceClient* client)
{
    const juce::ScopedLock sl (getLock());
    clients.addIfNotAlreadyThere (client);
}

void ResourceManager::removeClient (ResourceClient* client)
{
    const juce::ScopedLock sl (getLock());
    clients.removeAllInstancesOf (client);
}

void ResourceManager::dropIfUnused (Resource* resource, bool evenKept)
{
    const juce::ScopedLock sl (getLock());
    if (resource == nullptr || ! resource->clients.isEmpty() || (resource->isKept() && ! evenKept) || ! resources.contains (resource))
        return;

    resources.removeObject (resource, false);
    resource->releaseFiles();
    dropped.add (resource);
}

void ResourceManager::dropAllUnused (bool evenKept)
{
    const juce::ScopedLock sl (getLock());
    for (int i = resources.size(); --i >= 0;)
        dropIfUnused (resources[i], evenKept);
}

void ResourceManager::deleteDropped()
{
    // Views draw a resource on the message thread and hold it by weak references only, so a
    // resource is deleted there, or by a thread holding the message manager's lock, or at once
    // in a process without a message thread. Elsewhere the message thread is asked to, once
    // until it has; it finds the manager anew, which may have gone by then.
    auto* messages = juce::MessageManager::getInstanceWithoutCreating();
    if (messages != nullptr && ! juce::MessageManager::existsAndIsLockedByCurrentThread())
    {
        bool ask = false;
        {
            const juce::ScopedLock sl (getLock());
            ask = ! dropped.isEmpty() && ! deletionAsked;
            deletionAsked = deletionAsked || ask;
        }
        if (ask)
            juce::MessageManager::callAsync ([]
            {
                Ptr manager;
                {
                    const juce::ScopedLock sl (getLock());
                    manager = instance.load();
                    if (manager != nullptr)
                        manager->deletionAsked = false;
                }
                if (manager != nullptr)
                    manager->deleteDropped();
                releaseManager (manager);
            });
        return;
    }

    // Deleting a resource may wait a moment for a thread of its to end: outside the lock. Each
    // holds a reference to the manager, which this one outlives.
    juce::OwnedArray<Resource> doomed;
    Ptr keepAlive;
    {
        const juce::ScopedLock sl (getLock());
        if (dropped.isEmpty())
            return;
        keepAlive = this;
        doomed.swapWith (dropped);
    }
    doomed.clear (true);
    releaseManager (keepAlive);
}

int ResourceManager::getNumRows()
{
    const juce::ScopedLock sl (getLock());
    rowsCounted.clearQuick();
    rowsCounted.addArray (resources);
    return rowsCounted.size();
}

Resource* ResourceManager::resourceOfRow (int row) const
{
    auto* r = rowsCounted[row];
    return resources.contains (r) ? r : nullptr;
}

void ResourceManager::paintRowBackground (juce::Graphics& g, int, int, int, bool rowIsSelected)
{
    if (rowIsSelected)
        g.fillAll (juce::Colours::red);
}

void ResourceManager::paintCell (juce::Graphics& g, int rowNumber, int columnId, int width, int height, bool)
{
    const juce::ScopedLock sl (getLock());
    auto* r = resourceOfRow (rowNumber);
    if (r == nullptr)
        return;

    switch (columnId)
    {
        case 1:
            g.drawText (r->getName(), 0, 0, width, height, juce::Justification::centredLeft, true);
            break;
        case 2:
            g.drawText (juce::String (r->clients.size()), 0, 0, width, height, juce::Justification::centredLeft, true);
            break;
        case 3:
            if (! r->canBeKept())
            {
                g.drawLine (0.0f, 0.0f, (float) width, (float) height);
                g.drawLine (0.0f, (float) height, (float) width, 0.0f);
            }
            else if (r->isKept())
            {
                g.fillRect (0, 0, width, height);
            }
            else
            {
                g.drawRect (0, 0, width, height, 1);
            }
            break;
        case 4:
            r->paint (g, { 0, 0, width, height });
            break;
        default:
            break;
    }
}

void ResourceManager::cellClicked (int rowNumber, int columnId, const juce::MouseEvent& event)
{
    if (event.mods.isPopupMenu())
    {
        juce::PopupMenu menu;
        menu.addItem (1, "purge");

        // The menu answers later; the manager may be gone by then unless the callback holds it.
        menu.showMenuAsync (juce::PopupMenu::Options(), [keepAlive = Ptr (this)] (int result) mutable
        {
            if (result == 1)
                keepAlive->purge();
            releaseManager (keepAlive);
        });
    }

    {
        const juce::ScopedLock sl (getLock());
        if (auto* r = resourceOfRow (rowNumber))
        {
            if (columnId == 4)
                r->getOwner();
            else if (columnId == 3)
                r->setKept (! r->isKept());
        }
    }

    sendChangeMessage();
}

//==============================================================================
Resource::Resource()
{
    const juce::ScopedLock sl (ResourceManager::getLock());
    manager = ResourceManager::getInstance();
}

Resource::~Resource()
{
    const juce::ScopedLock sl (ResourceManager::getLock());

    for (int i = clients.size(); --i >= 0;)
        if (auto* client = clients[i])
            client->attach (nullptr);

    clients.clear();

    // A resource deleted by anyone but the manager must not stay listed.
    if (manager != nullptr)
    {
        manager->resources.removeObject (this, false);
        manager->dropped.removeObject (this, false);
    }

    releaseManager (manager);
}

juce::Array<ResourceClient*> Resource::getClients() const
{
    const juce::ScopedLock sl (ResourceManager::getLock());
    return clients;
}

int Resource::getNumClients() const
{
    const juce::ScopedLock sl (ResourceManager::getLock());
    return clients.size();
}

//==============================================================================
ResourceClient::ResourceClient (ResourceManager* m)
{
    const juce::ScopedLock sl (ResourceManager::getLock());
    manager = m != nullptr ? m : ResourceManager::getInstance();
    if (manager != nullptr)
        manager->addClient (this);
}

ResourceClient::~ResourceClient()
{
    // What this client leaves is deleted here only when it was the process's last: then no
    // instance, and no view of one, is left to draw or use it, kept or not.
    ResourceManager::Ptr lastOne;
    {
        const juce::ScopedLock sl (ResourceManager::getLock());

        if (resource != nullptr)
        {
            resource->clients.removeAllInstancesOf (this);
            if (manager != nullptr)
                manager->dropIfUnused (resource);
            resource = nullptr;
        }

        if (manager != nullptr)
        {
            manager->removeClient (this);
            if (manager->clients.isEmpty())
            {
                manager->dropAllUnused (true);
                lastOne = manager;
            }
        }
    }

    if (lastOne != nullptr)
    {
        juce::OwnedArray<Resource> doomed;
        {
            const juce::ScopedLock sl (ResourceManager::getLock());
            doomed.swapWith (lastOne->dropped);
        }
        doomed.clear (true);
        releaseManager (lastOne);
    }
    else if (manager != nullptr)
    {
        manager->deleteDropped();
    }

    releaseManager (manager);
}

void ResourceClient::request (bool wait)
{
    if (manager == nullptr)
        return;

    manager->findOrCreate (this, wait);
    manager->deleteDropped();
}

void ResourceClient::release()
{
    {
        const juce::ScopedLock sl (ResourceManager::getLock());

        if (resource == nullptr)
            return;

        auto* left = resource;
        left->clients.removeAllInstancesOf (this);
        resource = nullptr;
        matches (nullptr);

        if (manager != nullptr)
            manager->dropIfUnused (left);
    }

    if (manager != nullptr)
        manager->deleteDropped();
}

void ResourceClient::setResource (Resource* r)
{
    {
        const juce::ScopedLock sl (ResourceManager::getLock());
        auto* left = attach (r);
        if (manager != nullptr)
            manager->dropIfUnused (left);
    }

    if (manager != nullptr)
        manager->deleteDropped();
}

Resource* ResourceClient::attach (Resource* r)
{
    const juce::ScopedLock sl (ResourceManager::getLock());

    if (r == resource)
        return nullptr;

    auto* left = resource;
    if (left != nullptr)
        left->clients.removeAllInstancesOf (this);

    resource = r;

    if (r == nullptr)
        matches (nullptr);
    else
        r->clients.addIfNotAlreadyThere (this);

    return left;
}
} // namespace vesk
