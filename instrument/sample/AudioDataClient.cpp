#include "instrument/sample/AudioDataClient.h"

#include "framework/gui/AudioFormatManagerEx.h"
#include "framework/objects/BoundedFile.h"
#include "instrument/sample/AudioDataPart.h"
#include "instrument/sample/SampleDigests.h"
#include "instrument/files/RegularFile.h"
#include "framework/objects/SavedPath.h"
#include "instrument/files/WisedFileList.h"

namespace vesk
{
AudioDataClient::AudioDataClient (bool noMemory, ResourceManager* manager)
    : ResourceClient (manager),
      XmlAble ("audiodataclient"),
      noMemoryData (noMemory)
{
}

namespace
{
// A saved file size: decimal digits only, within what a file's size can be; -1 otherwise.
juce::int64 readContentSize (const juce::String& text)
{
    if (text.isEmpty() || text.length() > 18 || ! text.containsOnly ("0123456789"))
        return -1;
    return text.getLargeIntValue();
}
} // namespace

// A digest of one file being computed on the digest thread. The client drops it (and tells it
// to stop) when it names another file before the digest is ready.
struct AudioDataClient::DigestInProgress
{
    juce::File file;
    // What a state said of the file, which the digest checks.
    FileContent saved;
    std::atomic<bool> stop { false };
    std::atomic<bool> done { false };
    FileContent result;
};

void AudioDataClient::startDigest (const juce::File& file, const FileContent& saved)
{
    cancelDigest();
    stateDigestToCheck = false;
    md5 = saved.md5;
    contentSize = saved.isKnown() ? saved.size : -1;

    auto job = std::make_shared<DigestInProgress>();
    job->file = file;
    job->saved = saved;
    digestInProgress = job;
    SampleDigests::getInstance()->add ([job] (const std::function<void()>& readReturned) {
        // A digest dropped while it waited opens nothing.
        if (job->stop.load())
            return;
        job->result = contentOfRegularFile (job->file, [&job, &readReturned] {
            readReturned();
            return job->stop.load();
        });

        // Said once for the file as it stands, however often a state naming it is restored.
        if (job->saved.isKnown() && job->result.isKnown() && job->result.md5 != job->saved.md5 && ! job->stop.load())
            writeLogLineOncePerPath (job->file.getFullPathName(),
                                     "Quelix: " + quoteForLog (job->file.getFullPathName()) + " has changed since the state naming it was saved"
                                         + " (its digest was " + job->saved.md5 + ", it is " + job->result.md5
                                         + " now): what it holds now is played, and its digest is saved from now on.");
        job->done.store (true, std::memory_order_release);
    });
}

void AudioDataClient::cancelDigest()
{
    if (digestInProgress != nullptr)
        digestInProgress->stop = true;
    digestInProgress.reset();
}

void AudioDataClient::collectDigest() const
{
    if (digestInProgress != nullptr && digestInProgress->done.load (std::memory_order_acquire))
    {
        // Until now the client held what a state said of the file (or nothing). That stays where
        // the file could not be read whole, and where the file has the state's digest and the
        // state gave no size (so that a state restored and saved again is the same).
        const auto& result = digestInProgress->result;
        const auto& saved = digestInProgress->saved;
        if (result.isKnown() && (result.md5 != saved.md5 || saved.size >= 0))
        {
            md5 = result.md5;
            contentSize = result.size;
        }
        digestInProgress.reset();
    }
}

const juce::String& AudioDataClient::getMd5() const
{
    collectDigest();
    return md5;
}

juce::int64 AudioDataClient::getContentSize() const
{
    collectDigest();
    return md5.isNotEmpty() ? contentSize : -1;
}

AudioDataClient::~AudioDataClient()
{
    cancelDigest();
    // A pending search must not hand a file to a client that is gone.
    dropFileRequests();
    masterReference.clear();
}

void AudioDataClient::dropFileRequests()
{
    if (auto* list = WisedFileList::getInstanceWithoutCreating())
        list->removeRequestsFor (static_cast<FileReciever*> (this));
}

void AudioDataClient::fileRequestFor (const juce::File& file)
{
    // One request per client: a newer file supersedes an older request.
    dropFileRequests();

    auto* request = new WisedFile (static_cast<FileReciever*> (this));
    request->setFile (file);
    WisedFileList::getInstance()->addFile (request);
}

bool AudioDataClient::setFile (const juce::File& file, bool shouldRequest, bool wait)
{
    // The file already named does nothing, unless the client is still waiting for it and it is
    // there now (a restored state's sample that has turned up where the state said).
    const bool waitingForIt = part == nullptr || part->getPath() != path;
    if (file == path && unusablePath.isEmpty() && ! (waitingForIt && (file.exists() || file.isSymbolicLink())))
    {
        if (shouldRequest && ! waitingForIt)
            refreshIfChanged (wait);
        return true;
    }

    if (file == juce::File())
    {
        dropFileRequests();
        name (juce::File(), {}, juce::Uuid::null());
        cancelDigest();
        stateDigestToCheck = false;
        md5 = {};
        contentSize = -1;
        md5Known = false;
        release();
        return true;
    }

    if (! file.exists() && ! file.isSymbolicLink())
    {
        nameUnavailableFile (file.getFullPathName());
        return true;
    }

    // Device files, FIFOs and folders are never opened, nor is a file that can't be read.
    if (! isReadableRegularFile (file))
        return false;

    const auto oldPath = path;
    const auto oldUnusablePath = unusablePath;
    const auto oldUid = uid;
    name (file, {}, juce::Uuid::null());

    if (shouldRequest)
    {
        request (wait);

        if (part == nullptr || part->getPath() != file)
        {
            // Nothing decodes the file: the old sample stays, and so does the state naming it.
            name (oldPath, oldUnusablePath, oldUid);
            return false;
        }
    }

    // Reading a long file whole takes seconds: the digest is computed on the digest thread and
    // taken when it is ready. Until then the client has none, and a state saved meanwhile names
    // the file without one.
    startDigest (file);
    dropFileRequests();
    return true;
}

void AudioDataClient::nameUnavailableFile (const juce::String& pathName)
{
    // A relative path names no file here; it is kept as written, and the search looks for its
    // file name.
    const bool absolute = juce::File::isAbsolutePath (pathName);
    name (absolute ? juce::File (pathName) : juce::File(), absolute ? juce::String() : pathName, juce::Uuid::null());
    fileRequestFor (absolute ? path : juce::File ("/").getChildFile (pathName));
}

void AudioDataClient::name (const juce::File& file, const juce::String& unusable, const juce::Uuid& newUid)
{
    const juce::ScopedLock sl (lock);
    path = file;
    unusablePath = unusable;
    uid = newUid;
}

juce::File AudioDataClient::getPath() const
{
    const juce::ScopedLock sl (lock);
    return path;
}

juce::String AudioDataClient::getPathName() const
{
    const juce::ScopedLock sl (lock);
    return unusablePath.isNotEmpty() ? unusablePath : path.getFullPathName();
}

// What one request notes while the registry asks the client about parts (matches) and has it make
// one (createResource). It lives on the requesting thread's stack, so a host's restore and the
// message thread's look at the file can request for one client at once.
struct AudioDataClient::Request
{
    const AudioDataClient* client = nullptr;
    // The path as the request found it, and what was there then (taken before any lock).
    juce::File file;
    std::optional<FileIdentity> identity;
    // The part the request made, which is of the file as it is now whatever it was at the start.
    const Resource* made = nullptr;
    // A part of the file made from another identity (the file has changed since) was met.
    bool changedFileSeen = false;
    // A part was adopted: the listeners are told once the registry's lock is let go.
    bool adopted = false;
    Request* outer = nullptr;
};

namespace
{
thread_local AudioDataClient::Request* currentRequest = nullptr;
} // namespace

AudioDataClient::Request* AudioDataClient::ownRequest() const
{
    for (auto* r = currentRequest; r != nullptr; r = r->outer)
        if (r->client == this)
            return r;
    return nullptr;
}

void AudioDataClient::request (bool wait)
{
    auto* manager = getManager();
    if (manager == nullptr)
        return;

    // The file is identified before the registry's lock is taken; a part of it made from the file
    // as it was before is not taken (see matches).
    Request own;
    own.client = this;
    own.file = getPath();
    own.identity = FileIdentity::of (own.file);
    own.outer = currentRequest;
    currentRequest = &own;
    const auto* before = getPart();
    manager->findOrCreate (this, wait);
    currentRequest = own.outer;

    // The listeners read a window from the part's file: outside the registry's lock.
    if (own.adopted)
    {
        tellListenersChanged();
        sendChangeMessage();
    }
    manager->deleteDropped();

    // Only a part of the file this request named is looked at: a restore meanwhile brings its own.
    bool sameFile = false, anotherPart = false;
    {
        const juce::ScopedLock sl (lock);
        sameFile = part != nullptr && part->getPath() == path && path == own.file;
        anotherPart = sameFile && part != before;
    }
    if (! sameFile)
        return;

    // The digest the client holds (its own, or a state's) is of the file as it was; reading it
    // anew has been said.
    if (own.changedFileSeen)
    {
        if (anotherPart)
            startDigest (own.file);
    }
    // A state's digest is of the file as it was saved: the file is checked against it, and the
    // digest of what is played takes its place where it has changed since.
    else if (stateDigestToCheck)
    {
        startDigest (own.file, { md5, contentSize });
    }
}

bool AudioDataClient::refreshIfChanged (bool wait)
{
    // The path and the part are read together: a restore on a host's thread replaces both.
    AudioDataPart* before = nullptr;
    std::optional<FileIdentity> readFrom;
    juce::File file;
    {
        const juce::ScopedLock sl (lock);
        if (part == nullptr || part->getPath() != path || unusablePath.isNotEmpty())
            return false;
        before = part;
        readFrom = part->getFileIdentity();
        file = path;
    }

    if (readFrom.has_value() && FileIdentity::of (file) == readFrom)
        return false;

    // Looks that pile up (the marker moved again, the host prepared meanwhile) read the file anew
    // once: a look made while another is reading it leaves that to the other.
    if (refreshing.exchange (true))
        return false;

    // A restore that named another file meanwhile makes its own request.
    if (getPath() == file)
        request (wait);
    refreshing = false;

    const juce::ScopedLock sl (lock);
    return part != before;
}

Resource* AudioDataClient::createResource()
{
    // Outside the registry's lock, in a request: the path as the request found it.
    auto* own = ownRequest();
    const auto file = own != nullptr ? own->file : getPath();
    const bool changedFileSeen = own != nullptr && own->changedFileSeen;

    if (AudioDataPart::openReader (file) == nullptr)
    {
        // A regular file that is not read has been reported with its reason as it was opened.
        if (changedFileSeen && ! isRegularFile (file))
            writeLogLineOncePerPath (file.getFullPathName(), "Quelix: " + quoteForLog (file.getFullPathName())
                                                                 + " has changed since it was read, and cannot be read anew: "
                                                                 + whyNotRegularFile (file) + ".");
        return nullptr;
    }

    if (changedFileSeen)
        writeLogLine ("Quelix: " + quoteForLog (file.getFullPathName()) + " has changed since it was read: it is read anew.");

    auto* made = new AudioDataPart (file);
    if (own != nullptr)
        own->made = made;
    return made;
}

bool AudioDataClient::matches (Resource* resource)
{
    if (resource == nullptr)
    {
        if (! acceptResource (nullptr))
            return false;

        adoptPart (nullptr);
        return true;
    }

    auto* p = dynamic_cast<AudioDataPart*> (resource);
    if (p == nullptr)
        return false;

    // Under the registry's lock. A request for a path the client no longer names (a restore named
    // another meanwhile, and makes its own request) takes nothing.
    auto* own = ownRequest();
    const auto current = getPath();
    if (own != nullptr && own->file != current)
        return false;

    const bool samePath = p->getPath() == current;
    if (samePath && p != (own != nullptr ? own->made : nullptr))
    {
        // Asked outside a request, the file is identified here.
        const auto identity = own != nullptr ? own->identity : FileIdentity::of (current);
        if (! (identity.has_value() && p->getFileIdentity() == identity))
        {
            if (own != nullptr)
                own->changedFileSeen = true;
            return false;
        }
    }

    const bool fits = samePath || (! getUid().isNull() && p->getUid() == getUid());
    if (! fits || ! acceptResource (p))
        return false;

    if (own == nullptr)
    {
        adoptPart (p);
        sendChangeMessage();
        return true;
    }

    // The part is taken at once; the listeners are told that it has changed after the request.
    adoptPart (p, false);
    own->adopted = true;
    return true;
}

void AudioDataClient::receive (const juce::File& file)
{
    setFile (file, true, false);

    for (int i = listeners.size(); --i >= 0;)
        listeners.getUnchecked (i)->fileReceived (file);
}

AudioDataOverviewImage* AudioDataClient::getOverview() const
{
    const juce::ScopedLock sl (lock);
    return part != nullptr ? part->getOverview() : nullptr;
}

void AudioDataClient::adoptPart (AudioDataPart* p, bool tellChanged)
{
    const juce::ScopedLock sl (lock);

    for (int i = listeners.size(); --i >= 0;)
        listeners.getUnchecked (i)->audioDataWillChange();

    if (p != part)
    {
        part = p;
        updateChannelPointers();
    }

    if (tellChanged)
        tellListenersChanged();
}

void AudioDataClient::tellListenersChanged()
{
    const juce::ScopedLock sl (lock);
    for (int i = listeners.size(); --i >= 0;)
        listeners.getUnchecked (i)->audioDataChanged (part);
}

void AudioDataClient::updateChannelPointers()
{
    const juce::ScopedLock sl (lock);
    leftChannel = rightChannel = nullptr;

    if (part == nullptr)
        return;

    if (auto* b = part->getBuffer(); b != nullptr && b->getNumChannels() > 0)
    {
        leftChannel = b->getReadPointer (0);
        rightChannel = b->getNumChannels() == 2 ? b->getReadPointer (1) : leftChannel;
    }
}

bool AudioDataClient::canReceive (const juce::File& file)
{
    if (! isRegularFile (file))
        return false;

    auto* formats = AudioFormatManagerEx::getInstance();
    if (formats == nullptr)
        return false;

    return formats->canHandle (file);
}

juce::String AudioDataClient::describeRefusal (const juce::File& file)
{
    return isRegularFile (file) ? "is not of an audio format this plug-in reads" : "is not a regular file";
}

FileContent AudioDataClient::getWantedContent()
{
    // An empty digest (a state saved before it was ready) compares with nothing.
    if (! md5Known || getMd5().isEmpty())
        return {};
    return { getMd5(), getContentSize() };
}

std::unique_ptr<juce::XmlElement> AudioDataClient::createXml() const
{
    auto element = std::make_unique<juce::XmlElement> ("audiodataclient");
    element->setAttribute ("path", getPathName());
    element->setAttribute ("md5", getMd5());
    if (const auto size = getContentSize(); size >= 0)
        element->setAttribute ("size", juce::String (size));
    if (! uid.isNull())
        element->setAttribute ("uid", uid.toString());
    return element;
}

void AudioDataClient::readXml (const juce::XmlElement& element)
{
    if (element.hasAttribute ("path"))
    {
        // The state's path and digest are taken as they are: the search for a missing file
        // compares its candidates with them. A file there is checked against the digest once the
        // owner has requested its part (see request). A path that names nothing this process can
        // read (missing, unreadable, a FIFO, a folder, relative) is kept and saved again, and
        // searched for.
        // The sample playing until now goes: the instrument plays what the state names, and is
        // silent until that is found and read.
        // A path longer than any path to a file names none: the state names no sample.
        bool tooLong = false;
        size_t numBytes = 0;
        const auto text = readSavedPath (element.getStringAttribute ("path"), tooLong, &numBytes);
        if (tooLong)
            reportPathTooLong ("a saved sample path", numBytes);

        const bool sameFile = unusablePath.isNotEmpty() ? text == unusablePath
                                                        : juce::File::isAbsolutePath (text) && juce::File (text) == path;
        if (text.isEmpty())
        {
            setFile ({}, false, false);
        }
        else if (! sameFile)
        {
            if (juce::File::isAbsolutePath (text) && isReadableRegularFile (juce::File (text)))
            {
                dropFileRequests();
                name (juce::File (text), {}, juce::Uuid::null());
            }
            else
            {
                nameUnavailableFile (text);
            }

            release();
        }

        cancelDigest();
        md5 = element.getStringAttribute ("md5");
        contentSize = readContentSize (element.getStringAttribute ("size"));
        md5Known = true;
        stateDigestToCheck = true;
    }
    else if (element.hasAttribute ("uid"))
    {
        juce::Uuid parsed;
        if (IdObject::parseId (element.getStringAttribute ("uid"), parsed))
        {
            const juce::ScopedLock sl (lock);
            uid = parsed;
        }
    }
}

void AudioDataClient::restoreMembers (juce::XmlElement* own, int, VeskHistory*)
{
    if (own == nullptr)
        return;

    if (auto* child = own->getChildByName ("audiodataclient"))
        AudioDataClient::readXml (*child);
}

//==============================================================================
LoadFileToSound::LoadFileToSound (const juce::File& file, AudioDataClient* c)
    : client (c),
      newFile (file)
{
    if (c != nullptr)
        if (auto* p = c->getPart())
            oldFile = p->getPath();
}

bool LoadFileToSound::perform()
{
    const bool redo = performed;
    performed = true;

    auto* c = client.get();
    if (c == nullptr)
        return true;

    if (! redo)
        return isRegularFile (newFile) && c->setFile (newFile, true, false);

    // A redo never answers false, which would make the history drop every step: a file gone
    // since is looked for like any missing sample, one that no longer decodes leaves the sample
    // as it is.
    c->setFile (newFile, true, false);
    return true;
}

bool LoadFileToSound::undo()
{
    if (auto* c = client.get())
        c->setFile (oldFile, true, false);

    return true;
}
} // namespace vesk
