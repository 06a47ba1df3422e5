#include "instrument/files/WisedFileList.h"

#include "frame/DataFolders.h"
#include "framework/objects/BoundedFile.h"
#include "framework/objects/ReplacedFile.h"
#include "framework/objects/SavedPath.h"
#include "framework/objects/WholeXml.h"
#include "instrument/files/RegularFile.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_set>
#include <vector>
#include <sys/stat.h>

namespace vesk
{
JUCE_IMPLEMENT_SINGLETON (WisedFileList)

namespace
{
const char* const pathFileName = "path.xml";

// Far more than any list of search folders a person keeps (about 100,000 folders).
constexpr juce::int64 maxPathFileBytes = 16 * 1024 * 1024;

// Identifies a folder by device and inode, so that a folder reached again through a symbolic
// link is recognised.
bool folderIdentity (const juce::File& folder, std::pair<dev_t, ino_t>& identity)
{
    struct stat info {};
    if (::stat (folder.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISDIR (info.st_mode))
        return false;

    identity = { info.st_dev, info.st_ino };
    return true;
}

// What one search may still look at.
struct SearchBudget
{
    int folders = WisedFileList::maxFoldersPerSearch;
    int entries = WisedFileList::maxEntriesPerSearch;
    bool exhausted = false;
};

// The files found so far for each name searched for; a name found in as many places as a note
// names is settled.
using Matches = std::map<juce::String, juce::Array<juce::File>>;

bool isSettled (const juce::Array<juce::File>& found)
{
    return found.size() >= WisedFileList::maxPlacesNamed;
}

bool allSettled (const Matches& matches)
{
    for (const auto& [name, found] : matches)
        if (! isSettled (found))
            return false;
    return true;
}

// A path as a note quotes it.
juce::String quoted (const juce::File& file)
{
    return "\"" + file.getFullPathName() + "\"";
}

// The note for a file that is there but cannot be read, said once in the log too; empty for any
// other file.
juce::String unreadableNote (const juce::File& file)
{
    const auto why = whyUnreadable (file);
    if (why.isEmpty())
        return {};

    reportUnreadable (file, why);
    return quoted (file) + " " + why;
}

// The note of a request whose file was found in several places.
juce::String foundInSeveralPlaces (const juce::String& name, const juce::Array<juce::File>& found)
{
    juce::StringArray places;
    for (const auto& f : found)
        places.add (quoted (f));

    const auto count = found.size() >= WisedFileList::maxPlacesNamed ? juce::String (found.size()) + " or more"
                                                                      : juce::String (found.size());
    return name + " was found in " + count + " places, " + places.joinIntoString (", ")
         + ": choose one in its row";
}

// Walks one search folder (and its subfolders when recursive), depth first in directory order,
// with a stack of its own rather than recursion, so that a deep tree needs no deep stack.
void collectEntries (const juce::File& top, bool recursive, SearchBudget& budget, Matches& matches)
{
    std::set<std::pair<dev_t, ino_t>> visited;
    std::vector<juce::File> toVisit { top };
    while (! toVisit.empty())
    {
        if (budget.folders <= 0)
        {
            budget.exhausted = true;
            return;
        }
        --budget.folders;

        const auto folder = toVisit.back();
        toVisit.pop_back();
        std::pair<dev_t, ino_t> identity;
        if (! folderIdentity (folder, identity) || ! visited.insert (identity).second)
            continue;

        std::vector<juce::File> subfolders;
        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        {
            if (budget.entries <= 0)
            {
                budget.exhausted = true;
                return;
            }
            --budget.entries;

            const auto file = entry.getFile();
            const auto match = matches.find (file.getFileName());
            // A folder, FIFO or device of the name is no candidate (and never opened).
            if (match != matches.end() && ! isSettled (match->second) && ! entry.isDirectory() && isRegularFile (file))
            {
                match->second.addIfNotAlreadyThere (file);
                if (allSettled (matches))
                    return;
            }

            if (recursive && entry.isDirectory())
                subfolders.push_back (file);
        }

        toVisit.insert (toVisit.end(), subfolders.rbegin(), subfolders.rend());
    }
}
} // namespace

WisedFileList::WisedFileList()
    : WisedFileList ({ getCommonDataFolder().getChildFile (pathFileName), getUserDataFolder().getChildFile (pathFileName) },
                     getUserDataFolder().getChildFile (pathFileName))
{
}

WisedFileList::WisedFileList (const juce::Array<juce::File>& filesToRead, const juce::File& fileToWrite)
    : pathFilesToRead (filesToRead),
      pathFileToWrite (fileToWrite)
{
    // Made here, while one thread has the list: threads that drop requests later only read it.
    masterReference.getSharedPointer (this);
    requestsToDelete = std::make_unique<MessageThreadBatch<std::unique_ptr<WisedFile>>> (
        [list = juce::WeakReference<WisedFileList> (this)] (auto& requests) { rebuildBeforeDeleting (list.get(), requests); });
}

// A call from the message thread into a request's receiver. While it lasts, a thread taking the
// receiver's requests out of the list (removeRequestsFor, as the receiver goes away) waits; once
// they are out, no call starts.
class WisedFileList::ReceiverCall
{
public:
    ReceiverCall (WisedFileList& l, const WisedFile& request)
        : list (l)
    {
        const juce::ScopedLock sl (list.requestsLock);
        receiver = request.receiver;
        gone = request.receiverGone;

        if (receiver != nullptr)
        {
            const std::lock_guard<std::mutex> lock (list.callMutex);
            list.receiversInCall.insert (receiver);
        }
    }

    ~ReceiverCall()
    {
        if (receiver == nullptr)
            return;

        {
            const std::lock_guard<std::mutex> lock (list.callMutex);
            list.receiversInCall.erase (list.receiversInCall.find (receiver));
        }
        list.callEnded.notify_all();
    }

    // The receiver to call, or null when the request has none.
    FileReciever* get() const { return receiver; }
    // Whether the request's receiver has gone away: nothing is to be done for the request.
    bool isGone() const { return gone; }

private:
    WisedFileList& list;
    FileReciever* receiver = nullptr;
    bool gone = false;

    JUCE_DECLARE_NON_COPYABLE (ReceiverCall)
};

// A candidate being read on the list's thread to compare it with the file a request lost.
struct WisedFileList::Check
{
    juce::WeakReference<WisedFile> request;
    juce::File candidate;
    FileContent wanted;
    bool chosenByHand = false;
    // The search it belongs to, or 0 for a choice by hand.
    juce::uint32 search = 0;
    std::atomic<bool> stop { false };
    ContentMatch result = ContentMatch::stopped;
};

WisedFileList::~WisedFileList()
{
    stopChecks();
    // The check under way ends within one read; a read that has stalled (a share that stopped
    // answering) is not waited for beyond a moment: its thread is let go, and ends on its own.
    checkThread.finish (DetachableWorker::letGoAfterMs);

    // Folders whose write failed are tried once more.
    if (foldersRead)
        saveFolders (true);

    {
        const juce::ScopedLock sl (requestsLock);
        for (int i = pending.size(); --i >= 0;)
            pending.remove (i, true);
    }

    clearSingletonInstance();
}

void WisedFileList::addFile (WisedFile* request)
{
    if (request == nullptr)
        return;

    request->owner = this;
    // A file that is there but cannot be read is listed as missing: its note says why.
    request->note = unreadableNote (request->getFile());
    {
        const juce::ScopedLock sl (requestsLock);
        pending.add (request);
    }
    sendChangeMessage();
}

int WisedFileList::getNumRequests() const
{
    const juce::ScopedLock sl (requestsLock);
    return pending.size();
}

juce::Array<juce::WeakReference<WisedFile>> WisedFileList::getRequests() const
{
    const juce::ScopedLock sl (requestsLock);
    juce::Array<juce::WeakReference<WisedFile>> requests;
    for (auto* request : pending)
        requests.add (request);
    return requests;
}

int WisedFileList::getNumRows()
{
    rowsCounted = getRequests();
    return rowsCounted.size();
}

void WisedFileList::removeRequestsFor (const FileReciever* receiver)
{
    juce::Array<WisedFile*> theirs;
    {
        const juce::ScopedLock sl (requestsLock);
        for (auto* request : pending)
            if (request->receiver == receiver)
            {
                // No call to the receiver starts from here on (see ReceiverCall).
                request->receiver = nullptr;
                request->receiverGone = true;
                theirs.add (request);
            }
    }

    // A receiver going away on another thread (an instance the host destroys) waits for a call
    // the message thread has made into it (a search's question, "ok" handing it its file) to
    // end. On the message thread, that call is the one that got here.
    auto* messages = juce::MessageManager::getInstanceWithoutCreating();
    if (messages != nullptr && ! messages->isThisTheMessageThread())
    {
        std::unique_lock<std::mutex> lock (callMutex);
        callEnded.wait (lock, [this, receiver] { return receiversInCall.count (receiver) == 0; });
    }

    if (! theirs.isEmpty())
        deleteRequests (theirs);
}

void WisedFileList::readFoldersIfNeeded() const
{
    if (foldersRead)
        return;

    foldersRead = true;
    if (pathFileToWrite != juce::File())
        removeUnfinishedSaves (pathFileToWrite, "the search folders");
    for (const auto& file : pathFilesToRead)
        readPathFile (file, folders);

    foldersSaved = folders.toString();
}

juce::FileSearchPath WisedFileList::getSearchFolders() const
{
    readFoldersIfNeeded();
    return folders;
}

void WisedFileList::setSearchFolders (const juce::FileSearchPath& newFolders)
{
    readFoldersIfNeeded();
    if (newFolders.toString() == folders.toString())
        return;

    folders = newFolders;
    saveFolders (false);
    sendChangeMessage();
}

void WisedFileList::saveFolders (bool atExit)
{
    if (pathFileToWrite == juce::File())
        return;

    if (folders.toString() != foldersSaved)
    {
        if (const auto written = writePathFile (pathFileToWrite, folders); written.failed())
        {
            saveFailure = "the search folders could not be saved to " + quoted (pathFileToWrite) + ": "
                        + written.getErrorMessage() + "; they are saved again at the next change";
            writeLogLine ("Quelix: the search folders could not be saved to " + quoteForLog (pathFileToWrite.getFullPathName())
                          + ": " + written.getErrorMessage()
                          + (atExit ? "; the changes of this session are lost, and the file is left as it was."
                                    : "; the file is left as it was, and the folders are saved again at their next change."));
            return;
        }
        foldersSaved = folders.toString();
    }
    saveFailure = {};
}

WisedFileList::SearchResult WisedFileList::search (const juce::FileSearchPath& searchFolders, bool recursive)
{
    // A new search replaces the comparisons of the last one, and what it said; a file named that
    // cannot be read is still said to be so.
    stopChecks();
    const auto requests = getRequests();
    for (auto& request : requests)
        if (auto* r = request.get())
            r->note = unreadableNote (r->getFile());

    SearchResult result;
    result.searched = requests.size();

    Matches matches;
    for (auto& request : requests)
        if (auto* r = request.get())
            if (const auto name = r->getFile().getFileName(); name.isNotEmpty())
                matches[name];

    SearchBudget budget;
    for (int i = 0; i < searchFolders.getNumPaths() && ! matches.empty() && ! allSettled (matches) && ! budget.exhausted; ++i)
        // Each search folder is searched whole, even when an earlier one contained it.
        collectEntries (searchFolders[i], recursive, budget, matches);

    if (budget.exhausted)
        writeLogLine ("Quelix: the search for missing files stopped after looking at "
                      + juce::String (maxFoldersPerSearch - budget.folders) + " folders and "
                      + juce::String (maxEntriesPerSearch - budget.entries)
                      + " entries; fewer search folders, or no subfolders, let it look everywhere.");

    result.complete = ! budget.exhausted;
    lastSearch = result;
    searched = true;
    ++searchNumber;

    // A receiver asked here may change the list; walk a copy.
    for (auto& reference : getRequests())
    {
        auto* request = reference.get();
        if (request == nullptr)
            continue;

        const auto name = request->getFile().getFileName();
        const auto match = matches.find (name);
        if (match == matches.end() || match->second.isEmpty())
            continue;

        if (match->second.size() > 1)
        {
            request->note = foundInSeveralPlaces (name, match->second);
            continue;
        }

        // The file the request names already is found again: it was taken once, unless it is one
        // that cannot be read.
        const auto& found = match->second.getFirst();
        if (found == request->getFile())
        {
            if (whyUnreadable (found).isEmpty())
                ++lastSearch.found;
            continue;
        }

        const auto outcome = offer (*request, found, false);
        if (outcome == Offer::taken)
            ++lastSearch.found;
        else if (outcome == Offer::checking)
            ++lastSearch.checking;
    }

    sendChangeMessage();
    return lastSearch;
}

WisedFileList::Offer WisedFileList::offer (WisedFile& request, const juce::File& candidate, bool chosenByHand)
{
    stopCheckFor (request);

    const ReceiverCall call (*this, request);
    if (call.isGone())
        return Offer::refused;

    auto* receiver = call.get();
    if (! isRegularFile (candidate))
    {
        refuse (request, quoted (candidate) + (candidate.exists() ? " is not a regular file" : " does not exist"), chosenByHand);
        return Offer::refused;
    }

    if (const auto note = unreadableNote (candidate); note.isNotEmpty())
    {
        refuse (request, note, chosenByHand);
        return Offer::refused;
    }

    if (receiver != nullptr && ! receiver->canReceive (candidate))
    {
        refuse (request, quoted (candidate) + " " + receiver->describeRefusal (candidate), chosenByHand);
        return Offer::refused;
    }

    const auto wanted = receiver != nullptr ? receiver->getWantedContent() : FileContent();
    if (! wanted.isKnown())
    {
        take (request, candidate);
        return Offer::taken;
    }

    // The size tells most other files apart without reading them.
    const auto size = sizeOfRegularFile (candidate);
    if (wanted.size >= 0 && size != wanted.size)
    {
        refuse (request,
                quoted (candidate) + " is not the same file: it holds " + juce::String (size) + " bytes, the missing one held "
                    + juce::String (wanted.size),
                chosenByHand);
        return Offer::refused;
    }

    auto check = std::make_shared<Check>();
    check->request = &request;
    check->candidate = candidate;
    check->wanted = wanted;
    check->chosenByHand = chosenByHand;
    check->search = chosenByHand ? 0 : searchNumber;
    checks.push_back (check);
    request.note = "reading " + quoted (candidate) + " to compare it with the missing file";

    // The job holds the check, which holds all it reads; it tells the list of its end only while
    // the list is there (a read that stalled may return long after the list has gone).
    juce::WeakReference<WisedFileList> self (this);
    checkThread.add ([self, check] (const DetachableWorker::Owner& owner) {
        check->result = compareContent (check->candidate, check->wanted, [&check] { return check->stop.load(); });
        owner.call ([&] {
            juce::MessageManager::callAsync ([self, check] {
                if (auto* list = self.get())
                    list->checkFinished (check);
            });
        });
    });

    sendChangeMessage();
    return Offer::checking;
}

void WisedFileList::checkFinished (const std::shared_ptr<Check>& check)
{
    // A check stopped meanwhile, or replaced by a newer one, says nothing.
    const auto known = std::find (checks.begin(), checks.end(), check);
    if (known == checks.end())
        return;
    checks.erase (known);

    const bool current = check->search != 0 && check->search == searchNumber;
    if (current)
        --lastSearch.checking;

    auto* request = check->request.get();
    if (request == nullptr)
    {
        sendChangeMessage();
        return;
    }

    const auto what = quoted (check->candidate);
    switch (check->result)
    {
        case ContentMatch::same:
            take (*request, check->candidate);
            if (current)
                ++lastSearch.found;
            break;
        case ContentMatch::otherContent:
        case ContentMatch::otherSize:
            refuse (*request, what + " is not the same file: its content differs from the missing one's", check->chosenByHand);
            break;
        case ContentMatch::notRegular:
            refuse (*request, what + " is gone", check->chosenByHand);
            break;
        case ContentMatch::unreadable:
            refuse (*request, what + " could not be read", check->chosenByHand);
            break;
        case ContentMatch::stopped:
            request->note = {};
            break;
    }

    sendChangeMessage();
}

void WisedFileList::take (WisedFile& request, const juce::File& candidate)
{
    request.note = {};
    request.setFile (candidate);
    sendChangeMessage();
}

void WisedFileList::refuse (WisedFile& request, const juce::String& why, bool chosenByHand)
{
    request.note = why;

    // The row of a choice by hand shows the request's own file again.
    if (chosenByHand)
        request.sendChangeMessage();
    sendChangeMessage();
}

void WisedFileList::stopCheckFor (const WisedFile& request)
{
    for (auto it = checks.begin(); it != checks.end();)
    {
        if ((*it)->request.get() == &request)
        {
            (*it)->stop = true;
            if ((*it)->search != 0 && (*it)->search == searchNumber)
                --lastSearch.checking;
            it = checks.erase (it);
        }
        else
        {
            ++it;
        }
    }
}

void WisedFileList::stopChecks()
{
    for (auto& check : checks)
    {
        check->stop = true;
        if (auto* request = check->request.get())
            request->note = quoted (check->candidate) + " was not compared to the end: the search was stopped";
    }

    if (! checks.empty())
    {
        checks.clear();
        lastSearch.checking = 0;
        // A read of a stopped comparison that has stalled (a share that stopped answering) is
        // left to end on its own: the comparisons that come next run on a thread of their own,
        // not behind it.
        checkThread.finish (0);
        sendChangeMessage();
    }
}

void WisedFileList::dialogOpened()
{
    ++openDialogs;
}

void WisedFileList::dialogClosed()
{
    if (--openDialogs <= 0)
    {
        openDialogs = 0;
        stopChecks();
    }
}

bool WisedFileList::isReadingCandidates() const
{
    return checkThread.isBusy();
}

void WisedFileList::handOver()
{
    // What is still being compared is not taken.
    stopChecks();

    // A receiver that takes its file may drop its own requests, or file new ones, meanwhile.
    const auto requests = getRequests();

    for (int i = requests.size(); --i >= 0;)
    {
        auto* request = requests.getReference (i).get();
        if (request == nullptr)
            continue;

        {
            const ReceiverCall call (*this, *request);
            if (call.get() == nullptr)
                continue;

            call.get()->receive (request->getFile());
        }

        if (auto* stillThere = requests.getReference (i).get())
            stillThere->sendChangeMessage();
    }

    // Delete only those handed over that are still here.
    juce::Array<WisedFile*> stillPending;
    for (auto& request : requests)
        if (auto* r = request.get())
            stillPending.add (r);

    deleteRequests (stillPending);
}

void WisedFileList::dropAll()
{
    stopChecks();

    juce::Array<WisedFile*> requests;
    {
        const juce::ScopedLock sl (requestsLock);
        for (auto* request : pending)
            requests.add (request);
    }

    deleteRequests (requests);
}

void WisedFileList::deleteRequests (juce::Array<WisedFile*> requests)
{
    // Requests taken out here are this call's alone: another thread taking out the same ones
    // meanwhile finds them gone.
    std::vector<std::unique_ptr<WisedFile>> taken;
    {
        const juce::ScopedLock sl (requestsLock);
        for (auto* request : requests)
            if (pending.contains (request))
            {
                pending.removeObject (request, false);
                taken.emplace_back (request);
            }
    }
    if (taken.empty())
        return;

    // Requests taken out on another thread (an instance restored or destroyed by the host) go
    // on the message thread, which alone shows and deletes requests: all those taken out before
    // the one message pending for them runs go in it.
    auto* messages = juce::MessageManager::getInstanceWithoutCreating();
    if (messages != nullptr && messages->isThisTheMessageThread())
        rebuildBeforeDeleting (this, taken);
    else
        for (auto& request : taken)
            requestsToDelete->add (std::move (request));
}

void WisedFileList::rebuildBeforeDeleting (WisedFileList* list, std::vector<std::unique_ptr<WisedFile>>& requests)
{
    // Rows showing these requests are rebuilt now, once for all of them, while the requests
    // still exist; they go when the caller lets go of them.
    if (list == nullptr)
        return;

    for (auto& request : requests)
        list->stopCheckFor (*request);
    list->sendSynchronousChangeMessage();
}

void WisedFileList::readPathFile (const juce::File& file, juce::FileSearchPath& folders)
{
    const auto xml = readWholeXmlFile (file, maxPathFileBytes);
    if (xml == nullptr)
        return;

    // FileSearchPath::addIfNotAlreadyThere compares with every folder before it, which takes
    // minutes for a list of 100,000 folders; a set of the paths already there takes moments.
    std::unordered_set<juce::String> known;
    for (int i = 0; i < folders.getNumPaths(); ++i)
        known.insert (folders[i].getFullPathName());

    // A folder whose path is longer than any path to a file can be names none; those are
    // counted and reported in one line.
    int tooLongCount = 0;
    size_t longest = 0;
    for (auto* child : xml->getChildIterator())
    {
        bool tooLong = false;
        size_t numBytes = 0;
        const auto path = readSavedPath (child->getStringAttribute ("path"), tooLong, &numBytes);
        if (tooLong)
        {
            ++tooLongCount;
            longest = std::max (longest, numBytes);
            continue;
        }
        if (! juce::File::isAbsolutePath (path))
            continue;

        const juce::File folder (path);
        if (known.insert (folder.getFullPathName()).second)
            folders.add (folder);
    }

    if (tooLongCount > 0)
        reportPathTooLong (tooLongCount == 1 ? "a folder of " + file.getFullPathName()
                                             : juce::String (tooLongCount) + " folders of " + file.getFullPathName(),
                           longest, tooLongCount);
}

juce::Result WisedFileList::writePathFile (const juce::File& file, const juce::FileSearchPath& folders)
{
    juce::XmlElement root ("paths");
    for (int i = 0; i < folders.getNumPaths(); ++i)
        root.createNewChildElement ("path")->setAttribute ("path", folders[i].getFullPathName());

    const auto text = root.toString ({});
    return replaceFileBytes (file, juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()));
}
} // namespace vesk
