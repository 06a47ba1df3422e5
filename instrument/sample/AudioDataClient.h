#pragma once

#include "framework/objects/ClassMessageListener.h"
#include "framework/objects/XmlAble.h"
#include "instrument/files/FileReciever.h"
#include "instrument/files/ResourceManager.h"
#include "instrument/sample/FileIdentity.h"

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>

namespace vesk
{
class AudioDataOverviewImage;
class AudioDataPart;

// Hears when an audio data client's part changes.
class AudioDataClientListener
{
public:
    // The client's part has changed (null: it has none now).
    virtual void audioDataChanged (AudioDataPart* part) = 0;
    // The client's part is about to change.
    virtual void audioDataWillChange() {}
    // A file handed to the listener (the client itself never calls this).
    virtual void loadFile (const juce::File&) {}
    // The client took the file a search found in place of its missing one (after the client's
    // part has changed): it now refers to another file, which no history records.
    virtual void fileReceived (const juce::File&) {}

    virtual ~AudioDataClientListener() = default;
};

// One object's reference to audio data: a file remembered by its path and the MD5 digest and
// size of its content, attached to the one shared AudioDataPart of that file. A missing file
// becomes a request in the WisedFileList; a candidate found for it is accepted only when its
// content has the saved digest (and size, when one was saved). Message thread only; the lock
// guards the part pointer against readers.
//
// A part is taken only while the file is as the part read it (its identity: device, inode, size
// and modification time): a file changed on disk since (saved over by an editor, or another
// file renamed over it) is read anew when the client next attaches to it (a load, a restore, a
// preset, a search's result) or checks it (refreshIfChanged), with its length, overview, peak
// cache and digest, and one line of the log says so. Until then the client keeps what it holds.
//
// The digest a state saved is checked against its file once the part of that file is requested
// (off the caller's thread, as every digest is taken): a file changed since the state was saved
// (while the host was closed, say) is said to have changed, in one line, and the digest of what
// the client plays takes the state's place, so that a state saved again names it by its content.
class AudioDataClient : public ResourceClient,
                        public ClassMessageListener,
                        public FileReciever,
                        public XmlAble,
                        public virtual juce::ChangeBroadcaster
{
public:
    AudioDataClient (bool noMemoryData, ResourceManager* manager = nullptr);
    ~AudioDataClient() override;

    // Takes a new file. Answers whether the client now names it:
    // - the same file, or a missing one (then a search request is filed): true; the same file
    //   is read only when the client names it but has no part of it yet;
    // - no file at all: the client drops its part and names nothing: true;
    // - a device, FIFO or folder, or a file that can't be read: false, nothing changes;
    // - with request set, a file no format decodes: false, the client keeps its old file
    //   and part; otherwise the part of the new file is attached.
    // The file already named is read anew when it has changed since it was read.
    bool setFile (const juce::File& file, bool request, bool wait);

    // Reads the file anew when it has changed since the client's part was read from it (see
    // above). Answers whether the client now has another part; a file that can't be read anew
    // leaves the part as it is, and the reason is said.
    bool refreshIfChanged (bool wait);

    void addListener (AudioDataClientListener* listener) { listeners.addIfNotAlreadyThere (listener); }

    AudioDataPart* getPart() const { return part; }
    // The overview of the part the client uses now, or null, for views on the message thread: a
    // restore on a host's thread replaces the part under the lock, so it is read under the lock.
    // A part that has lost its last client is deleted, with its overview, on the message thread
    // only, so a view there may keep a weak reference to it.
    AudioDataOverviewImage* getOverview() const;
    bool getNoMemoryData() const { return noMemoryData; }
    // The path, read under the lock: a restore on a host's thread names another file while the
    // message thread looks at this one.
    juce::File getPath() const;
    // The path as it is saved: the file's full path, or a relative path kept from a state.
    juce::String getPathName() const;
    // The file's digest: computed off the caller's thread after setFile, empty until ready.
    const juce::String& getMd5() const;
    // The size in bytes of the file the digest was taken of (or the one a state saved with
    // it); -1 while unknown.
    juce::int64 getContentSize() const;
    bool isMd5Known() const { return md5Known; }
    juce::Uuid getUid() const
    {
        const juce::ScopedLock sl (lock);
        return uid;
    }
    juce::CriticalSection& getLock() { return lock; }
    const juce::CriticalSection& getLock() const { return lock; }
    const float* getLeftChannel() const { return leftChannel; }
    const float* getRightChannel() const { return rightChannel; }

    // ResourceClient: asks for the part of the file as it is now.
    void request (bool wait) override;
    // What one request notes while the registry asks the client about parts.
    struct Request;

    // ResourceFactory
    Resource* createResource() override;
    bool matches (Resource* resource) override;

    // Asked before a part is adopted.
    virtual bool acceptResource (AudioDataPart*) { return true; }

    // XML: an element "audiodataclient" with "path" (read as savedTextToPath reads paths), "md5",
    // "size" (the file's size in bytes, written with a digest, which it belongs to) and, when
    // set, "uid".
    virtual std::unique_ptr<juce::XmlElement> createXml() const;
    // Reads such an element. Never requests the part; the owner does that afterwards.
    virtual void readXml (const juce::XmlElement& element);

    // XmlAble: an element with "type" and "id" whose "audiodataclient" child holds the rest.
    juce::String getClassTag() const override { return "audiodataclient"; }
    void restoreMembers (juce::XmlElement* own, int mode, VeskHistory* history) override;
    // The client is written through createXml above, which its owner calls; nothing more here.
    void saveMembers (juce::XmlElement*, int) override {}

    // FileReciever: a candidate must be a regular file whose name a registered format claims,
    // and have the saved digest and size (when they were saved): the search compares them.
    bool canReceive (const juce::File& file) override;
    juce::String describeRefusal (const juce::File& file) override;
    FileContent getWantedContent() override;
    void receive (const juce::File& file) override;

    // Overview messages concern its views only; the client follows its part by change messages.
    void handleClassMessage (ClassMessageBroadcaster*, int) override {}

private:
    // Tells the listeners, under the lock, before and (with tellChanged) after the part is
    // swapped.
    void adoptPart (AudioDataPart* p, bool tellChanged = true);
    // Tells the listeners, under the lock, of the part the client has now.
    void tellListenersChanged();
    void updateChannelPointers();
    void fileRequestFor (const juce::File& file);
    // Names a file that can't be used now (missing, unreadable, not a regular file, or a
    // relative path) and files a search request for it.
    void nameUnavailableFile (const juce::String& pathName);
    // Sets the path, the path kept as written and the uid together, under the lock. The thread
    // that names a file reads them without it; every other thread reads them under it.
    void name (const juce::File& file, const juce::String& unusable, const juce::Uuid& newUid);

    struct DigestInProgress;
    // Computes the file's digest; with a state's (saved), which the client holds until the digest
    // is ready and keeps when the file can't be read whole, the digest is checked against it.
    void startDigest (const juce::File& file, const FileContent& saved = {});
    void cancelDigest();
    // Takes a digest that has become ready.
    void collectDigest() const;
    void dropFileRequests();

    bool md5Known = false;
    bool noMemoryData;
    mutable juce::String md5;
    mutable juce::int64 contentSize = -1;
    mutable std::shared_ptr<DigestInProgress> digestInProgress;
    // The digest is a state's, not yet checked against the file.
    bool stateDigestToCheck = false;
    juce::Uuid uid { juce::Uuid::null() };
    juce::File path;
    // A path from a saved state that names no file here (a relative one), kept as written so
    // that it is saved again; empty otherwise.
    juce::String unusablePath;
    juce::CriticalSection lock;
    juce::Array<AudioDataClientListener*> listeners;
    const float* leftChannel = nullptr;
    const float* rightChannel = nullptr;
    AudioDataPart* part = nullptr;
    // Whether a look at the file (refreshIfChanged) is reading it anew.
    std::atomic<bool> refreshing { false };
    // The request this thread is making for this client, if any.
    Request* ownRequest() const;

    JUCE_DECLARE_WEAK_REFERENCEABLE (AudioDataClient)
    JUCE_DECLARE_NON_COPYABLE (AudioDataClient)
};

// The undoable "load sample": gives a client a new file, and the previous one back on undo.
// A file that isn't a regular file, or that no format decodes, is not loaded and the action
// reports failure, so no undo step is recorded; a redo never reports failure (see perform).
class LoadFileToSound : public juce::UndoableAction
{
public:
    LoadFileToSound (const juce::File& newFile, AudioDataClient* client);

    bool perform() override;
    bool undo() override;
    int getSizeInUnits() override { return 10; }

private:
    juce::WeakReference<AudioDataClient> client;
    juce::File oldFile;
    juce::File newFile;
    bool performed = false;
};
} // namespace vesk
