/*
 * Lists the preset files below one folder as a tree of PresetFolderEntry values, and stamps each
 * folder it enters so that the listing can be reused until one of them changes. walk() works from
 * a stack of pending folders instead of recursion: each folder is read with readdir, its usable
 * entries are sorted as names are read, and its sub-folders are pushed to be read later. Limits on
 * depth, folder count and entry count end the walk early and are logged. Empty branches are then
 * pruned. PathStamp::of() gives the stamps that isCurrent() compares later.
 */
#include "frame/PresetFolderScan.h"

#include "framework/objects/AsciiNames.h"
#include "framework/objects/BoundedFile.h"
#include "framework/objects/SavedPath.h"
#include "framework/objects/ShownNames.h"
#include "framework/objects/Utf8Text.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

namespace vesk
{
namespace
{
// Longer than any clock tick a file system keeps its times in.
constexpr juce::int64 recentMilliseconds = 100;

bool hasPresetExtension (const juce::String& name)
{
    // The name must be longer than the extension, so a file named only ".xml" is not a preset;
    // "x.XML" counts, and its text becomes "x".
    return name.length() > 4 && ascii::endsWithIgnoreCase (name, ".xml");
}

juce::String childPath (const juce::String& folder, const juce::String& name)
{
    // Keeps a single separator whether or not folder ends in one: "/a/" and "/a" both give "/a/b"
    // for "b".
    return folder.endsWithChar ('/') ? folder + name : folder + "/" + name;
}

// Drops sub-folders that hold no preset file at any depth; answers whether entry holds one.
bool pruneEmptyFolders (PresetFolderEntry& entry)
{
    // Files are always kept. A folder is kept only when its own pruning finds a file at some
    // depth, so a folder that holds nothing but empty folders goes along with them.
    bool holdsPreset = false;
    auto& children = entry.children;
    children.erase (std::remove_if (children.begin(), children.end(),
                                    [&holdsPreset] (PresetFolderEntry& child) {
                                        const bool keep = ! child.isFolder || pruneEmptyFolders (child);
                                        holdsPreset = holdsPreset || keep;
                                        return ! keep;
                                    }),
                    children.end());
    return holdsPreset;
}

void collect (const PresetFolderEntry& entry, juce::StringArray& files)
{
    // Depth first, in the children's sorted order, so the paths come out in the order the menu
    // shows them.
    for (const auto& child : entry.children)
    {
        if (child.isFolder)
            collect (child, files);
        else
            files.add (child.file.getFullPathName());
    }
}
} // namespace

PathStamp PathStamp::of (const juce::String& path)
{
    PathStamp stamp;
    stamp.path = path;

    struct stat info {};
    // A missing or unreadable path gives a stamp of kind missing with all other fields zero. Such
    // a stamp still equals a later one as long as the path stays missing.
    if (path.isEmpty() || ::stat (path.toRawUTF8(), &info) != 0)
        return stamp;

    stamp.kind = S_ISDIR (info.st_mode) ? Kind::folder : S_ISREG (info.st_mode) ? Kind::file : Kind::other;
    stamp.device = info.st_dev;
    stamp.inode = info.st_ino;
    stamp.size = (juce::int64) info.st_size;
    stamp.modifiedSeconds = (juce::int64) info.st_mtim.tv_sec;
    stamp.modifiedNanoseconds = (juce::int64) info.st_mtim.tv_nsec;
    stamp.changedSeconds = (juce::int64) info.st_ctim.tv_sec;
    stamp.changedNanoseconds = (juce::int64) info.st_ctim.tv_nsec;

    // Example: a file modified 50 ms ago gives modifiedMs greater than now minus 100, so the stamp
    // is recent and isCurrent() answers false. The next caller then walks the folder again.
    const auto modifiedMs = stamp.modifiedSeconds * 1000 + stamp.modifiedNanoseconds / 1000000;
    stamp.recent = modifiedMs > juce::Time::currentTimeMillis() - recentMilliseconds;
    return stamp;
}

bool PathStamp::operator== (const PathStamp& other) const
{
    // recent is left out of the comparison on purpose: it only decides whether a comparison is
    // trusted at all.
    return path == other.path && kind == other.kind && device == other.device && inode == other.inode && size == other.size
        && modifiedSeconds == other.modifiedSeconds && modifiedNanoseconds == other.modifiedNanoseconds
        && changedSeconds == other.changedSeconds && changedNanoseconds == other.changedNanoseconds;
}

PresetFolderScan PresetFolderScan::walk (const juce::File& folder, const PresetScanLimits& limits)
{
    PresetFolderScan scan;
    scan.walked = true;
    scan.walkedPath = folder.getFullPathName();
    scan.usedLimits = limits;
    scan.root.text = folder.getFileName();
    scan.root.file = folder;
    scan.root.isFolder = true;

    struct Pending
    {
        PresetFolderEntry* entry;
        juce::String path;
        int depth;
    };

    // The stack holds pointers into entries already built; the root is depth 0.
    std::vector<Pending> toVisit { { &scan.root, scan.walkedPath, 0 } };
    // Folders are identified by device and inode, so two paths that reach one folder through links
    // count as a single folder.
    std::set<std::pair<dev_t, ino_t>> visited;
    int foldersLeft = limits.maxFolders, entriesLeft = limits.maxEntries;
    bool tooManyFolders = false, tooManyEntries = false, tooDeep = false;

    while (! toVisit.empty())
    {
        const auto next = toVisit.back();
        toVisit.pop_back();

        auto stamp = PathStamp::of (next.path);
        const bool isTop = next.entry == &scan.root;
        // The top folder is stamped even when it is missing or not a folder, so that isCurrent()
        // sees it appear.
        if (isTop)
            scan.stamps.push_back (stamp); // a missing preset folder is remembered as missing

        // A folder reached again through a link is not entered twice: link loops end here.
        if (stamp.kind != PathStamp::Kind::folder || ! visited.insert ({ stamp.device, stamp.inode }).second)
            continue;

        // The check comes after the identity test, so folders skipped as repeats do not use up the
        // budget.
        if (foldersLeft <= 0)
        {
            tooManyFolders = true;
            break;
        }
        --foldersLeft;
        if (! isTop)
            scan.stamps.push_back (stamp);

        auto* dir = ::opendir (next.path.toRawUTF8());
        if (dir == nullptr)
        {
            // A folder that is there but cannot be read lists nothing: the person is told why.
            reportFolderNotListed (next.path, describeSystemError (errno));
            continue;
        }

        std::vector<std::pair<juce::String, PresetFolderEntry>> found;
        bool namesLeftOut = false;
        while (auto* d = ::readdir (dir))
        {
            if (std::strcmp (d->d_name, ".") == 0 || std::strcmp (d->d_name, "..") == 0)
                continue;

            // On running out, the loop breaks but the folder is still closed, and what was found
            // is sorted and kept. The outer loop stops at the check below.
            if (entriesLeft <= 0)
            {
                tooManyEntries = true;
                break;
            }
            --entriesLeft;

            // A name that is not UTF-8 text is left out: no juce::String holds it, so no preset
            // could be opened under it.
            if (findUtf8Fault (d->d_name, std::strlen (d->d_name)) >= 0)
            {
                namesLeftOut = true;
                continue;
            }
            const auto name = juce::String::fromUTF8 (d->d_name);

            const auto path = childPath (next.path, name);
            bool isFolder = d->d_type == DT_DIR, isFile = d->d_type == DT_REG;
            // A link or an unreported type is resolved with stat, which follows links. If stat
            // fails, both flags stay false and the entry is dropped, which is what happens to a
            // broken link.
            if (d->d_type == DT_LNK || d->d_type == DT_UNKNOWN)
            {
                struct stat info {};
                if (::stat (path.toRawUTF8(), &info) == 0)
                {
                    isFolder = S_ISDIR (info.st_mode);
                    isFile = S_ISREG (info.st_mode);
                }
            }

            PresetFolderEntry entry;
            entry.file = juce::File (path);
            if (isFolder)
            {
                // Sub-folders of a folder already at maxDepth are dropped. With the default 16,
                // folders 16 levels down are listed, but nothing below them is.
                if (next.depth >= limits.maxDepth)
                {
                    tooDeep = true;
                    continue;
                }
                entry.text = name;
                entry.isFolder = true;
            }
            else if (isFile && hasPresetExtension (name))
            {
                entry.text = name.dropLastCharacters (4);
            }
            else
            {
                continue;
            }
            found.emplace_back (name, std::move (entry));
        }
        ::closedir (dir);
        if (namesLeftOut)
            reportNamesLeftOut (next.path);

        // Listed by name as a person reads them, as people expect of a menu and of stepping through
        // it.
        std::sort (found.begin(), found.end(),
                   [] (const auto& a, const auto& b) { return compareAsRead (a.first, b.first) < 0; });

        auto& children = next.entry->children;
        // Reserving, then filling before any pointer is taken, means the vector does not
        // reallocate under the pointers pushed below.
        children.reserve (found.size());
        for (auto& f : found)
            children.push_back (std::move (f.second));

        // The children are complete, so pointers to them stay valid while they wait their turn.
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            if (it->isFolder)
                toVisit.push_back ({ &*it, it->file.getFullPathName(), next.depth + 1 });

        if (tooManyEntries)
            break;
    }

    // Pruning runs after the whole walk, because only then is it known which folders hold files.
    pruneEmptyFolders (scan.root);

    juce::StringArray stoppedBecause;
    if (tooDeep)
        stoppedBecause.add ("folders more than " + juce::String (limits.maxDepth) + " levels down were not looked into");
    if (tooManyFolders)
        stoppedBecause.add ("it holds more than " + juce::String (limits.maxFolders) + " folders");
    if (tooManyEntries)
        stoppedBecause.add ("it holds more than " + juce::String (limits.maxEntries) + " entries");

    if (! stoppedBecause.isEmpty())
    {
        // The notice goes to the log only. Callers learn of it through reachedLimit().
        scan.limitReached = true;
        writeLogLine ("Quelix: the preset folder " + scan.walkedPath
                      + " is listed only in part: " + stoppedBecause.joinIntoString ("; ") + ".");
    }

    return scan;
}

void PresetFolderScan::collectFiles (juce::StringArray& files) const
{
    collect (root, files);
}

bool PresetFolderScan::isCurrent (const juce::File& folder, const PresetScanLimits& limits) const
{
    // A scan made for another folder or with other limits is never reused.
    if (! walked || folder.getFullPathName() != walkedPath || limits.maxDepth != usedLimits.maxDepth
        || limits.maxFolders != usedLimits.maxFolders || limits.maxEntries != usedLimits.maxEntries)
        return false;

    // One stat per stamped folder. Adding, removing or renaming an entry changes that folder's
    // times, so a change anywhere in the tree shows up here.
    return std::all_of (stamps.begin(), stamps.end(), [] (const PathStamp& s) { return s.isCurrent(); });
}
} // namespace vesk
