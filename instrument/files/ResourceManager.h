#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

namespace vesk
{
class Resource;
class ResourceClient;

// How a client decides on resources: whether an offered one fits, and how to make a new one.
class ResourceFactory
{
public:
    // A new resource for the client, or null when none can be made.
    virtual Resource* createResource() = 0;

    virtual ~ResourceFactory() = default;

    // Whether the client accepts the offered resource; a client adopts what it accepts within
    // this call. Called with null when the client has lost its resource.
    virtual bool matches (Resource* resource) = 0;
};

// The process-wide registry of shared resources (one per audio file) and of their clients.
// It lives as long as any client or resource holds a reference to it. Every instance in the
// process uses it, and a host builds, restores and destroys instances on threads of its own, so
// its lists, every resource's list of clients and the references to the manager itself change
// only under the registry's one lock (getLock). The audio thread never takes it.
//
// A resource is held only while a client uses it: the moment its last client leaves it (moves
// to another resource, releases it, or is destroyed), it is taken out of the active list, never
// offered again, and told to let go of its files (releaseFiles); a client asking for its file
// again gets a new one. It is deleted on the message thread, where views draw it (at once when
// its last client left there, else as soon as the message thread comes to it), or at once in a
// process without one. A kept resource (see Resource::isKept) stays active without clients, as
// long as the process has a client.
class ResourceManager : public juce::ReferenceCountedObject,
                        public juce::TableListBoxModel,
                        public juce::ChangeBroadcaster
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<ResourceManager>;

    ~ResourceManager() override;

    // The process-wide manager, created on the first call. A nested call made while the
    // manager is being constructed answers null.
    static ResourceManager* getInstance();

    // The process-wide manager if one exists, else null.
    static ResourceManager* getInstanceWithoutCreating() { return instance.load(); }

    // The registry's lock (recursive): held around every change of the lists, of a resource's
    // clients and of a reference to the manager, and by whoever reads them from outside.
    static juce::CriticalSection& getLock();

    // Attaches the client to an existing resource it accepts (the one with the lowest index
    // when several fit), or to a new one it creates. With wait set, the call returns once the
    // new resource's load has finished, successfully or not. The walks are made under the
    // registry's lock; a new resource is made and loaded outside it (both read files), and is
    // entered only once loaded, so no client is offered a resource before it is loaded. When
    // another thread entered one the client accepts meanwhile, the client takes that one and the
    // new one is let go, so that two instances naming one file at once share one resource. The
    // resource the client leaves is let go when it has no client left. Called without the
    // registry's lock held.
    void findOrCreate (ResourceClient* client, bool wait);

    // Lets go of the active resources that have no client and are not kept.
    void purge();

    // Enters a resource into the active list unless it is there already.
    void addResource (Resource* resource);

    int getNumResources() const;
    // The active resource at the index, or null. Another thread may delete it as soon as the
    // registry's lock is let go: the caller holds the lock for as long as it uses the answer.
    Resource* getResource (int index) const;
    // The resources let go that wait for the message thread to delete them.
    int getNumDropped() const;
    int getNumClients() const;
    bool isActive (const Resource* resource) const;

    // Deletes the resources let go, when the calling thread may (see above); otherwise the
    // message thread is asked to. Called by the clients' operations once they have let go of
    // the registry's lock.
    void deleteDropped();

    // Table model (message thread): one row per active resource, as they were when the rows were
    // last counted; columns 1 name, 2 number of clients, 3 keep box, 4 the resource's own
    // drawing. A row shows and changes the resource of that count while it is still active, under
    // the registry's lock throughout, and nothing once it has gone.
    int getNumRows() override;
    void paintRowBackground (juce::Graphics&, int rowNumber, int width, int height, bool rowIsSelected) override;
    void paintCell (juce::Graphics&, int rowNumber, int columnId, int width, int height, bool rowIsSelected) override;
    void cellClicked (int rowNumber, int columnId, const juce::MouseEvent&) override;

private:
    friend class Resource;
    friend class ResourceClient;
    ResourceManager() = default;

    void addClient (ResourceClient* client);
    void removeClient (ResourceClient* client);
    // Under the registry's lock: takes a resource that has no client left (and is not kept,
    // unless evenKept is set) out of the active list, tells it to let go of its files and queues
    // it for deletion.
    void dropIfUnused (Resource* resource, bool evenKept = false);
    // Under the registry's lock: drops every active resource without clients.
    void dropAllUnused (bool evenKept);
    // The resource of a row as counted, while it is active (under the registry's lock).
    Resource* resourceOfRow (int row) const;

    juce::Array<ResourceClient*> clients;
    // The active resources as the table model last counted them (message thread).
    juce::Array<Resource*> rowsCounted;
    juce::OwnedArray<Resource> resources;
    // Let go, waiting to be deleted.
    juce::OwnedArray<Resource> dropped;
    // Whether the message thread has been asked to delete what was let go and has not yet.
    bool deletionAsked = false;

    static std::atomic<ResourceManager*> instance;

    JUCE_DECLARE_NON_COPYABLE (ResourceManager)
};

// A shared object that knows its clients.
class Resource : public juce::Timer
{
public:
    Resource();
    ~Resource() override;

    void timerCallback() override {}

    // Whether the keep flag applies to this resource.
    virtual bool canBeKept() { return false; }
    // A description of the resource, owned by the caller, or null.
    virtual std::unique_ptr<juce::XmlElement> createXml() { return nullptr; }
    // The keep flag, which protects a resource without clients from a purge.
    virtual bool isKept() { return false; }
    virtual void setKept (bool) {}
    virtual juce::String getName() const = 0;
    // Called once by the manager, after the creating client was added to the client list.
    virtual void load() {}
    // Draws the resource in the table's fourth column.
    virtual void paint (juce::Graphics&, juce::Rectangle<int>) {}
    virtual void* getOwner() { return nullptr; }
    // How far the resource is ready, 0.0 to 1.0.
    virtual double getProgress() { return 1.0; }
    // True when loading has ended without making the resource ready; waiting for it ends then.
    virtual bool hasLoadFailed() { return false; }
    // Called (under the registry's lock) when the resource has lost its last client and waits
    // to be deleted: it closes what it holds open, or has it closed soon, without waiting.
    virtual void releaseFiles() {}

    // The clients as they are now (read under the registry's lock). A client destroyed on another
    // thread leaves the list under that lock: whoever uses the pointers holds it meanwhile.
    juce::Array<ResourceClient*> getClients() const;
    int getNumClients() const;
    ResourceManager* getManager() const { return manager.get(); }

private:
    friend class ResourceManager;
    friend class ResourceClient;

    ResourceManager::Ptr manager;
    juce::Array<ResourceClient*> clients;

    JUCE_DECLARE_NON_COPYABLE (Resource)
};

// An object that needs a resource; it decides what fits and how to make one.
class ResourceClient : public ResourceFactory
{
public:
    // Registers with the given manager, or with the process-wide one when none is given.
    explicit ResourceClient (ResourceManager* manager = nullptr);
    ~ResourceClient() override;

    // Asks the manager for a resource (see ResourceManager::findOrCreate).
    virtual void request (bool wait);

    // Leaves the resource, which is let go when no other client uses it; matches(nullptr)
    // follows.
    void release();

    // Moves the client from its current resource to the given one (null detaches it); the one
    // it leaves is let go when no other client uses it.
    void setResource (Resource* resource);

    Resource* getResource() const { return resource; }
    ResourceManager* getManager() const { return manager.get(); }

private:
    friend class ResourceManager;
    friend class Resource;
    // Moves the client to the resource (under the registry's lock) and answers the resource it
    // left, which the caller lets go of when it has no client left.
    Resource* attach (Resource* resource);

    ResourceManager::Ptr manager;
    Resource* resource = nullptr;

    JUCE_DECLARE_NON_COPYABLE (ResourceClient)
};
} // namespace vesk
