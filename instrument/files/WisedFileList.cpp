#include "instrument/files/WisedFileList.h"

#include "frame/DataFolders.h"
#include "frame/WholeXml.h"

#include <set>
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

void collectEntries (const juce::File& folder, const juce::String& name, bool recursive, int limit,
                     std::set<std::pair<dev_t, ino_t>>& visited, juce::Array<juce::File>& found)
{
    std::pair<dev_t, ino_t> identity;
    if (! folderIdentity (folder, identity) || ! visited.insert (identity).second)
        return;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
    {
        if ((int) found.size() >= limit)
            return;

        const auto file = entry.getFile();
        if (file.getFileName() == name)
            found.addIfNotAlreadyThere (file);

        if (recursive && entry.isDirectory())
            collectEntries (file, name, recursive, limit, visited, found);
    }
}
} // namespace

WisedFileList::WisedFileList()
    : WisedFileList ({ getCommonDataFolder().getChildFile (pathFileName), getUserDataFolder().getChildFile (pathFileName) },
                     getUserDataFolder().getChildFile (pathFileName))
{
}

WisedFileList::WisedFileList (const juce::Array<juce::File>& pathFilesToRead, const juce::File& fileToWrite)
    : pathFileToWrite (fileToWrite)
{
    for (const auto& file : pathFilesToRead)
        readPathFile (file, folders);

    foldersAsRead = folders.toString();
}

WisedFileList::~WisedFileList()
{
    if (folders.toString() != foldersAsRead && pathFileToWrite != juce::File())
        writePathFile (pathFileToWrite, folders);

    for (int i = pending.size(); --i >= 0;)
        pending.remove (i, true);

    clearSingletonInstance();
}

void WisedFileList::addFile (WisedFile* request)
{
    if (request == nullptr)
        return;

    pending.add (request);
    sendChangeMessage();
}

void WisedFileList::removeRequestsFor (const FileReciever* receiver)
{
    juce::Array<WisedFile*> theirs;
    for (auto* request : pending)
        if (request->receiver == receiver)
            theirs.add (request);

    if (! theirs.isEmpty())
        deleteRequests (theirs);
}

void WisedFileList::setSearchFolders (const juce::FileSearchPath& newFolders)
{
    folders = newFolders;
}

void WisedFileList::search (const juce::FileSearchPath& searchFolders, bool recursive)
{
    for (int i = 0; i < pending.size(); ++i)
    {
        auto* request = pending[i];
        const auto name = request->getFile().getFileName();
        if (name.isEmpty())
            continue;

        const auto found = findEntriesNamed (name, searchFolders, recursive, 2);
        if (found.size() == 1 && request->canReceive (found.getFirst()))
            request->setFile (found.getFirst());
    }
}

void WisedFileList::handOver()
{
    // A receiver that takes its file may drop its own requests, or file new ones, meanwhile.
    juce::Array<juce::WeakReference<WisedFile>> requests;
    for (auto* request : pending)
        requests.add (request);

    for (int i = requests.size(); --i >= 0;)
    {
        auto* request = requests.getReference (i).get();
        if (request == nullptr || request->receiver == nullptr)
            continue;

        const auto file = request->getFile();
        request->receiver->receive (file);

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
    juce::Array<WisedFile*> requests;
    for (auto* request : pending)
        requests.add (request);

    deleteRequests (requests);
}

void WisedFileList::deleteRequests (juce::Array<WisedFile*> requests)
{
    for (auto* request : requests)
        pending.removeObject (request, false);

    // Rows showing these requests are rebuilt now, while the requests still exist.
    sendSynchronousChangeMessage();

    for (int i = requests.size(); --i >= 0;)
        delete requests[i];
}

juce::Array<juce::File> WisedFileList::findEntriesNamed (const juce::String& name, const juce::FileSearchPath& searchFolders,
                                                         bool recursive, int limit)
{
    juce::Array<juce::File> found;
    if (name.isEmpty() || limit <= 0)
        return found;

    std::set<std::pair<dev_t, ino_t>> visited;
    for (int i = 0; i < searchFolders.getNumPaths() && found.size() < limit; ++i)
    {
        // Each search folder is searched whole, even when an earlier one contained it.
        visited.clear();
        collectEntries (searchFolders[i], name, recursive, limit, visited, found);
    }

    return found;
}

void WisedFileList::readPathFile (const juce::File& file, juce::FileSearchPath& folders)
{
    const auto xml = readWholeXmlFile (file, maxPathFileBytes);
    if (xml == nullptr)
        return;

    for (auto* child : xml->getChildIterator())
    {
        const auto path = child->getStringAttribute ("path");
        if (juce::File::isAbsolutePath (path))
            folders.addIfNotAlreadyThere (juce::File (path));
    }
}

bool WisedFileList::writePathFile (const juce::File& file, const juce::FileSearchPath& folders)
{
    juce::XmlElement root ("paths");
    for (int i = 0; i < folders.getNumPaths(); ++i)
        root.createNewChildElement ("path")->setAttribute ("path", folders[i].getFullPathName());

    if (! file.getParentDirectory().createDirectory())
        return false;

    return root.writeTo (file, {});
}
} // namespace vesk
