#include "framework/objects/ReplacedFile.h"

#include "framework/objects/BoundedFile.h"
#include "framework/objects/FileDescriptor.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesk
{
namespace
{
// A failed step and the system's reason, from errno.
juce::Result failure (const juce::String& what)
{
    return juce::Result::fail (what + " (" + juce::String (std::strerror (errno)) + ")");
}

bool writeAll (int fd, const juce::MemoryBlock& bytes)
{
    for (size_t done = 0; done < bytes.getSize();)
    {
        const auto n = ::write (fd, static_cast<const char*> (bytes.getData()) + done, bytes.getSize() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += (size_t) n;
    }
    return true;
}

// Writes the bytes to the disk itself, not only to the system's cache: a power loss after a
// save then finds the new bytes, not an empty file.
bool syncToDisk (int fd)
{
    while (::fsync (fd) != 0)
        if (errno != EINTR)
            return false;
    return true;
}

// Writes the folder's entries to the disk, so that a rename done in it survives a power loss.
void syncFolder (const juce::File& folder)
{
    FileDescriptor dir;
    dir.fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir.fd >= 0)
        syncToDisk (dir.fd);
}

// Rewrites the file in place, for a folder that takes no new file beside it: the space for the
// new bytes is set aside first, so that a full disk fails before a byte of the old file changes.
juce::Result rewriteInPlace (const juce::File& file, const juce::MemoryBlock& bytes)
{
    FileDescriptor out;
    out.fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (out.fd < 0)
        return failure ("no file can be made beside it, nor can it be written in place");

    struct stat info {};
    if (::fstat (out.fd, &info) != 0 || ! S_ISREG (info.st_mode))
        return juce::Result::fail ("no file can be made beside it, and it is not a regular file to be written in place");
    if (const int error = ::posix_fallocate (out.fd, 0, (off_t) bytes.getSize()); error != 0)
    {
        errno = error;
        return failure ("there is no room for it");
    }
    if (! writeAll (out.fd, bytes) || ::ftruncate (out.fd, (off_t) bytes.getSize()) != 0 || ! syncToDisk (out.fd)
        || ::close (std::exchange (out.fd, -1)) != 0)
        return failure ("it could not be written in place");
    return juce::Result::ok();
}

// The new file made beside the settings while they are saved: a dot, the settings file's name,
// ".saving-" and a random number in hexadecimal digits.
juce::String partialFilePrefix (const juce::File& file)
{
    return "." + file.getFileName() + ".saving-";
}

bool isPartialFileName (const juce::String& name, const juce::String& prefix)
{
    const auto digits = name.substring (prefix.length());
    return name.startsWith (prefix) && digits.isNotEmpty() && digits.length() <= 16 && digits.containsOnly ("0123456789abcdef");
}

// Gives the new file the old one's owner and permissions, so that a file its owner kept private
// (0600) stays so; a new file keeps the permissions it was made with. Only a process of enough
// rights may give a file to another owner: otherwise the new file stays the saver's.
void takeOnOwnerAndMode (int fd, const juce::File& file)
{
    struct stat old {};
    if (::stat (file.getFullPathName().toRawUTF8(), &old) != 0 || ! S_ISREG (old.st_mode))
        return;

    struct stat made {};
    if (::fstat (fd, &made) == 0 && (made.st_uid != old.st_uid || made.st_gid != old.st_gid))
        (void) ::fchown (fd, old.st_uid, old.st_gid);
    (void) ::fchmod (fd, old.st_mode & 07777);
}

// The path with every link and "." or ".." resolved, when all of it exists; else no file, with
// errno saying why.
juce::File realPath (const juce::File& file)
{
    char* resolved = ::realpath (file.getFullPathName().toRawUTF8(), nullptr);
    if (resolved == nullptr)
        return {};
    const juce::File result (juce::String::fromUTF8 (resolved));
    std::free (resolved);
    return result;
}
} // namespace

bool namesAnEntry (const juce::File& file)
{
    struct stat info {};
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0;
}

juce::File followLinkToFile (const juce::File& file)
{
    struct stat info {};
    if (::lstat (file.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISLNK (info.st_mode))
        return file;

    // A target that exists: the system resolves the whole path.
    if (const auto target = realPath (file); target != juce::File())
        return ::stat (target.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode) ? target : file;
    if (errno != ENOENT)
        return file; // a loop of links, or a path the system will not resolve

    // A target not made yet: each link is read in turn, relative ones from the real folder that
    // holds them, up to the first name that does not exist. That is where the file is made.
    auto path = file;
    for (int links = 0; links < 40; ++links)
    {
        char text[4096];
        const auto length = ::readlink (path.getFullPathName().toRawUTF8(), text, sizeof (text));
        const auto folder = realPath (path.getParentDirectory());
        if (length <= 0 || (size_t) length >= sizeof (text) || folder == juce::File())
            return file;

        const auto target = juce::String::fromUTF8 (text, (int) length);
        path = juce::File::isAbsolutePath (target) ? juce::File (target) : folder.getChildFile (target);
        if (::lstat (path.getFullPathName().toRawUTF8(), &info) != 0)
            return path;
        if (! S_ISLNK (info.st_mode))
            return file;
    }
    return file;
}

juce::Result replaceFileBytes (const juce::File& path, const juce::MemoryBlock& bytes)
{
    // A link is written through: its target gets the bytes, and the link stays.
    const auto file = followLinkToFile (path);
    const auto folder = file.getParentDirectory();
    if (const auto made = folder.createDirectory(); made.failed())
        return juce::Result::fail ("its folder could not be made (" + made.getErrorMessage() + ")");

    auto& random = juce::Random::getSystemRandom();
    const bool replacing = namesAnEntry (file);
    FileDescriptor out;
    juce::File partial;
    for (int tries = 0; out.fd < 0 && tries < 100; ++tries)
    {
        partial = folder.getChildFile (partialFilePrefix (file) + juce::String::toHexString (random.nextInt64()));
        const auto partialPath = partial.getFullPathName();
        // Readable by its owner alone until it takes on the old file's permissions.
        out.fd = ::open (partialPath.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, replacing ? 0600 : 0644);
        if (out.fd < 0 && errno != EEXIST)
            break;
        if (out.fd < 0)
            continue;

        if (lockWhileNamed (out.fd, partialPath, true))
            break;
        const auto error = errno;
        if (isNamedBy (out.fd, partialPath))
        {
            // A file system that takes no locks: the save goes on without one. No removal of
            // leftovers takes a file it cannot lock, so none takes this one meanwhile.
            if (locksAreRefused (error))
                break;
            ::unlink (partialPath.toRawUTF8());
            ::close (std::exchange (out.fd, -1));
            errno = error;
            return failure ("the new file could not be locked");
        }

        // A start of the program that found it before the lock took it for a leftover and removed
        // it: another name is made.
        ::close (std::exchange (out.fd, -1));
        errno = EEXIST;
    }
    if (out.fd < 0)
        return errno == EACCES || errno == EPERM || errno == EROFS ? rewriteInPlace (file, bytes)
                                                                     : failure ("no file could be made beside it");

    const auto abandon = [&partial] (const char* what) {
        const auto error = errno;
        ::unlink (partial.getFullPathName().toRawUTF8());
        errno = error;
        return failure (what);
    };
    if (replacing)
        takeOnOwnerAndMode (out.fd, file);
    if (! writeAll (out.fd, bytes) || ! syncToDisk (out.fd))
        return abandon ("the new file could not be written");
    // Renamed while still locked, so no start of the program takes it for a leftover.
    if (::rename (partial.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()) != 0)
        return abandon ("the new file could not be put in its place");
    if (::close (std::exchange (out.fd, -1)) != 0)
        return failure ("the new file could not be written");
    syncFolder (folder);
    return juce::Result::ok();
}

void removeUnfinishedSaves (const juce::File& path, const juce::String& what)
{
    // Saves through a link are made beside its target.
    const auto file = followLinkToFile (path);
    const auto folder = file.getParentDirectory();
    const auto prefix = partialFilePrefix (file);
    auto* dir = ::opendir (folder.getFullPathName().toRawUTF8());
    if (dir == nullptr)
        return;

    juce::StringArray names;
    while (const auto* entry = ::readdir (dir))
        if (const auto name = juce::String::fromUTF8 (entry->d_name); isPartialFileName (name, prefix))
            names.add (name);
    ::closedir (dir);
    names.sort (false);

    juce::StringArray removed, kept;
    for (const auto& name : names)
    {
        const auto path = folder.getChildFile (name).getFullPathName();
        // Not a file a save makes, a save under way, or one that another save has taken the name
        // for since.
        FileDescriptor leftover;
        if (! holdLeftover (leftover, path))
            continue;
        (::unlink (path.toRawUTF8()) == 0 ? removed : kept).add (name);
    }

    const auto say = [&folder, &what] (const juce::StringArray& names, const char* done) {
        return (names.size() == 1 ? juce::String ("a file") : juce::String (names.size()) + " files")
               + " left in " + quoteForLog (folder.getFullPathName()) + " by saves of " + what + " that never ended "
               + (names.size() == 1 ? "was " : "were ") + done + " (" + quoteForLog (names.joinIntoString (", ")) + ")";
    };
    juce::StringArray said;
    if (! removed.isEmpty())
        said.add (say (removed, "removed"));
    if (! kept.isEmpty())
        said.add (say (kept, "could not be removed"));
    if (! said.isEmpty())
        writeLogLine ("Quelix: " + said.joinIntoString ("; ") + ".");
}
} // namespace vesk
