#include "instrument/files/ResourceManager.h"

namespace vesk
{
std::atomic<ResourceManager*> ResourceManager::instance { nullptr };

namespace
{
juce::CriticalSection& instanceLock()
{
    static juce::CriticalSection lock;
    return lock;
}

bool beingCreated = false;
} // namespace

ResourceManager::~ResourceManager()
{
    ResourceManager* self = this;
    instance.compare_exchange_strong (self, nullptr);
}

ResourceManager* ResourceManager::getInstance()
{
    if (auto* existing = instance.load())
        return existing;

    const juce::ScopedLock sl (instanceLock());

    if (instance.load() == nullptr && ! beingCreated)
    {
        beingCreated = true;
        auto* created = new ResourceManager();
        beingCreated = false;
        instance.store (created);
    }

    return instance.load();
}

void ResourceManager::findOrCreate (ResourceClient* client, bool wait)
{
    if (client == nullptr)
        return;

    bool found = false;
    for (int i = resources.size(); --i >= 0;)
    {
        auto* r = resources[i];
        if (r != nullptr && client->matches (r))
        {
            client->setResource (r);
            found = true;
        }
    }

    if (found)
        return;

    auto* r = client->createResource();
    if (r == nullptr)
        return;

    r->clients.addIfNotAlreadyThere (client);
    r->load();

    if (wait)
        while (r->getProgress() < 1.0 && ! r->hasLoadFailed())
            juce::Thread::sleep (5);

    if (client->matches (r))
        client->setResource (r);
    else
        r->clients.removeAllInstancesOf (client); // a refused resource must not list the client

    addResource (r);
}

void ResourceManager::purge()
{
    const Ptr keepAlive (this);

    for (int i = resources.size(); --i >= 0;)
    {
        auto* r = resources[i];
        if (r != nullptr && r->clients.isEmpty() && ! r->isKept())
            resources.remove (i, true);
    }

    for (int i = retired.size(); --i >= 0;)
        retired.remove (i, true);
}

void ResourceManager::addResource (Resource* resource)
{
    if (resource != nullptr && ! resources.contains (resource))
        resources.add (resource);
}

void ResourceManager::addClient (ResourceClient* client)
{
    clients.addIfNotAlreadyThere (client);
}

void ResourceManager::removeClient (ResourceClient* client)
{
    clients.removeAllInstancesOf (client);
}

void ResourceManager::retire (Resource* resource)
{
    if (resources.contains (resource))
    {
        resources.removeObject (resource, false);
        retired.add (resource);
    }
}

int ResourceManager::getNumRows()
{
    return resources.size();
}

void ResourceManager::paintRowBackground (juce::Graphics& g, int, int, int, bool rowIsSelected)
{
    if (rowIsSelected)
        g.fillAll (juce::Colours::red);
}

void ResourceManager::paintCell (juce::Graphics& g, int rowNumber, int columnId, int width, int height, bool)
{
    auto* r = resources[rowNumber];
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
        menu.showMenuAsync (juce::PopupMenu::Options(), [keepAlive = Ptr (this)] (int result)
        {
            if (result == 1)
                keepAlive->purge();
        });
    }

    if (auto* r = resources[rowNumber])
    {
        if (columnId == 4)
            r->getOwner();
        else if (columnId == 3)
            r->setKept (! r->isKept());
    }

    sendChangeMessage();
}

//==============================================================================
Resource::Resource()
    : manager (ResourceManager::getInstance())
{
}

Resource::~Resource()
{
    for (int i = clients.size(); --i >= 0;)
        if (auto* client = clients[i])
            client->setResource (nullptr);

    clients.clear();

    // A resource deleted by anyone but the manager must not stay listed.
    if (manager != nullptr)
    {
        manager->resources.removeObject (this, false);
        manager->retired.removeObject (this, false);
    }
}

//==============================================================================
ResourceClient::ResourceClient (ResourceManager* m)
    : manager (m != nullptr ? m : ResourceManager::getInstance())
{
    if (manager != nullptr)
        manager->addClient (this);
}

ResourceClient::~ResourceClient()
{
    if (resource != nullptr)
    {
        resource->clients.removeAllInstancesOf (this);
        if (resource->clients.isEmpty() && manager != nullptr)
            manager->retire (resource);
        resource = nullptr;
    }

    if (manager != nullptr)
    {
        manager->removeClient (this);

        // Removed instances must not keep files open and threads running: once the last
        // client in the process is gone, what nobody uses is deleted.
        if (manager->clients.isEmpty())
            manager->purge();
    }
}

void ResourceClient::request (bool wait)
{
    if (manager != nullptr)
        manager->findOrCreate (this, wait);
}

void ResourceClient::release()
{
    if (resource == nullptr)
        return;

    resource->clients.removeAllInstancesOf (this);
    resource = nullptr;
    matches (nullptr);
}

void ResourceClient::setResource (Resource* r)
{
    if (r == resource)
        return;

    if (resource != nullptr)
        resource->clients.removeAllInstancesOf (this);

    resource = r;

    if (r == nullptr)
        matches (nullptr);
    else
        r->clients.addIfNotAlreadyThere (this);
}
} // namespace vesk
