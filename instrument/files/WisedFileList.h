#pragma once

#include "framework/objects/DetachableWorker.h"
#include "framework/objects/MessageThreadBatch.h"
#include "instrument/files/WisedFile.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace vesk
{
class LayoutSlotProvider;

// The process-wide list of pending requests for missing files, with the search folders that
// "path.xml" keeps between runs. A search looks in those folders for every request's file
// name; "ok" hands the results to the receivers, "cancel" drops the requests. Requests are
// filed and dropped by instances that hosts restore and destroy on threads of their own, so the
// list of requests changes only under its lock, and whoever reads it reads one copy taken under
// the lock (getRequests), never a count and then an index; a request is deleted only on the
// message thread, where the dialogs show it. The search, its folders and the dialogs are the
// message thread's; candidates are read on a thread of the list's own.
class WisedFileList : public juce::ListBoxModel,
                      public juce::ChangeBroadcaster,
                      public juce::DeletedAtShutdown
{
public:
    // The search folders are read from "path.xml" in the maker folder under the machine's
    // data folder and in the user's, and written to the user's when they have changed.
    WisedFileList();

    // The same with explicit places: the files to read in order, and the file to write.
    WisedFileList (const juce::Array<juce::File>& pathFilesToRead, const juce::File& pathFileToWrite);

    ~WisedFileList() override;

    JUCE_DECLARE_SINGLETON (WisedFileList, false)

    // Takes ownership of the request, appends it and sends a change message.
    void addFile (WisedFile* request);

    // Takes every request whose receiver is the given one (a receiver that is going away) out of
    // the list; they are deleted at once on the message thread, or soon after on it when this is
    // called on another thread. There it first waits for a call the message thread is making
    // into the receiver (a search's question, "ok" handing it its file) to end; no call into it
    // starts afterwards.
    void removeRequestsFor (const FileReciever* receiver);

    int getNumRequests() const;
    // The pending requests, in the order they were filed: one copy, taken under the list's lock.
    // Requests are deleted on the message thread only, and a request the copy names that has gone
    // since reads as null.
    juce::Array<juce::WeakReference<WisedFile>> getRequests() const;

    // The search folders (message thread only). "path.xml" is read when they are first asked
    // for, not when the list is made: a missing sample met while a host restores a session files
    // its request without waiting for a long list of folders to be read.
    juce::FileSearchPath getSearchFolders() const;
    // New folders (a person's edit in a dialog) are the list's at once: they are written to
    // "path.xml" (whole or not at all), and a change message tells every dialog to show them. A
    // write that fails (a full disk) is said in one line of the log and in the dialogs' note
    // (getSaveFailure), and tried again at the next change and when the list goes.
    void setSearchFolders (const juce::FileSearchPath& newFolders);

    // Why the search folders as they are now could not be written to "path.xml", as a dialog's
    // note says it; empty while the file holds them.
    const juce::String& getSaveFailure() const { return saveFailure; }

    // Most folders and directory entries one search may look at, over all its requests. A search
    // that reaches either stops there, keeping what it found, so that a long list of folders
    // or a huge tree cannot freeze the thread that searches.
    static constexpr int maxFoldersPerSearch = 10000;
    static constexpr int maxEntriesPerSearch = 200000;

    // The most places a search names for a file it found in several.
    static constexpr int maxPlacesNamed = 3;

    // What one search did: of the requests it looked for, how many found their file, how many
    // candidates are still being read to compare them with the missing file, and whether it
    // looked everywhere or stopped at the limits above.
    struct SearchResult
    {
        int found = 0;
        int searched = 0;
        bool complete = true;
        int checking = 0;
    };

    // Looks for every request's file name (matched literally; only regular files count) in
    // the given folders, and in their subfolders when recursive is set, in one walk for all
    // requests. Symbolic links are followed, but no folder is visited twice from one search
    // folder. The one file found for a request is offered to it (see offer); a request whose
    // name was found several times keeps its file, and its note names the places. A walk that
    // stopped at the limits above before it had looked everywhere says so in a line to JUCE's
    // logger too. The candidates being compared still (see offer) count in the result the
    // list keeps (getLastSearch), which follows them.
    SearchResult search (const juce::FileSearchPath& searchFolders, bool recursive);

    // The result of the last search as it stands now, and whether there was one.
    const SearchResult& getLastSearch() const { return lastSearch; }
    bool hasSearched() const { return searched; }

    // Offers the request a candidate (found by a search, or chosen by hand in its row). It is
    // refused when it is no regular file, when the receiver's canReceive refuses it, or when
    // the receiver knows the content it wants and the candidate's size differs from it; it is
    // taken when the receiver wants no particular content. Otherwise it is read on the list's
    // own thread and compared (see compareContent), and taken once found to be the same file;
    // the message thread goes on meanwhile. The request's note says what became of it; a
    // refused choice by hand makes the request send a change message, so that its row shows
    // the request's file again. A new offer for the request replaces one still being read.
    enum class Offer { taken, refused, checking };
    Offer offer (WisedFile& request, const juce::File& candidate, bool chosenByHand);

    // Stops reading every candidate; none of them is taken. "ok", "cancel", a new search and
    // the last dialog closing stop them.
    void stopChecks();

    // The dialogs that show the list, counted as they enter an editor and leave it (message
    // thread). When the last one leaves, the comparisons stop: nobody is left to hear what they
    // turn out to be. One editor closing while another still shows a dialog stops nothing.
    void dialogOpened();
    void dialogClosed();

    // Whether a candidate is being compared, and whether the list's thread is still reading one
    // (it stops within one read of a stop).
    bool isChecking() const { return ! checks.empty(); }
    bool isReadingCandidates() const;

    // Hands every request's current file to its receiver, last first, then deletes those
    // requests. Requests filed while handing over stay pending.
    void handOver();

    // Deletes every pending request without handing anything over.
    void dropAll();

    // Reads the folders of a "path.xml" document (each child's attribute "path", read as
    // savedTextToPath reads paths) into folders, skipping entries that are not absolute paths. A
    // missing or malformed file adds nothing.
    static void readPathFile (const juce::File& file, juce::FileSearchPath& folders);

    // Writes folders as a "path.xml" document, whole or not at all: the old file stays as it was
    // when the write fails, and the result says why.
    static juce::Result writePathFile (const juce::File& file, const juce::FileSearchPath& folders);

    // List box model (message thread): one row per request, as they were when the rows were last
    // counted; a row reads the request of that count, never one counted later.
    int getNumRows() override;
    void paintListBoxItem (int, juce::Graphics&, int, int, bool) override {}

    // The views of the list live with its dialog (instrument/views/WisedFileDialog.cpp).
    // Shows the search dialog over the content area of the provider's editor while requests are
    // pending; while the list's dialog shows already, it stays as it is and lists new requests
    // itself.
    void showSearchDialog (LayoutSlotProvider* provider);
    // The row of a request (the existing row when it shows that request); none past the end.
    juce::Component* refreshComponentForRow (int row, bool selected, juce::Component* existing) override;

private:
    struct Check;
    class ReceiverCall;

    // A check of a candidate has ended (on the message thread).
    void checkFinished (const std::shared_ptr<Check>& check);
    void stopCheckFor (const WisedFile& request);
    void take (WisedFile& request, const juce::File& candidate);
    void refuse (WisedFile& request, const juce::String& why, bool chosenByHand);

    // Takes the given requests out of the list, lets listeners (the rows of a dialog) refresh
    // while the requests still exist, then deletes them.
    void deleteRequests (juce::Array<WisedFile*> requests);
    // On the message thread: the rows of the list (when it is still there) are rebuilt once,
    // while the requests exist.
    static void rebuildBeforeDeleting (WisedFileList* list, std::vector<std::unique_ptr<WisedFile>>& requests);

    void readFoldersIfNeeded() const;
    // Writes the folders to "path.xml" unless the file holds them already; a failure is said in
    // one line of the log, as the last one when the list is going (atExit).
    void saveFolders (bool atExit);

    // Guards pending and the requests' receivers; never held while a receiver or a listener is
    // called.
    juce::CriticalSection requestsLock;
    // The receivers the message thread is calling (several when one call leads to another), and
    // what tells of a call's end.
    std::mutex callMutex;
    std::condition_variable callEnded;
    std::multiset<const FileReciever*> receiversInCall;
    juce::OwnedArray<WisedFile> pending;
    // The requests as the list box model last counted them (message thread).
    juce::Array<juce::WeakReference<WisedFile>> rowsCounted;
    juce::Array<juce::File> pathFilesToRead;
    mutable bool foldersRead = false;
    mutable juce::FileSearchPath folders;
    // The folders as "path.xml" holds them (as read, or as last written).
    mutable juce::String foldersSaved;
    juce::File pathFileToWrite;
    juce::String saveFailure;
    int openDialogs = 0;

    SearchResult lastSearch;
    bool searched = false;
    juce::uint32 searchNumber = 0;
    std::vector<std::shared_ptr<Check>> checks;
    // Requests taken out on other threads, on their way to be deleted on the message thread.
    std::unique_ptr<MessageThreadBatch<std::unique_ptr<WisedFile>>> requestsToDelete;
    DetachableWorker checkThread { "compare files" };

    JUCE_DECLARE_WEAK_REFERENCEABLE (WisedFileList)
    JUCE_DECLARE_NON_COPYABLE (WisedFileList)
};
} // namespace vesk
