// Preloaded into a host of the tests' own (LD_PRELOAD): reads of one file stall as a read from a
// network share that has stopped answering does, inside the read call itself, on whichever
// thread makes it, until the test lets them go.
//
//   QUELIX_STALL_FILE     the file whose reads stall (the same file, whatever path opened it);
//   QUELIX_STALL_FROM,    the bytes [from, to) of it: a read of any of them stalls, and reads of
//   QUELIX_STALL_TO       the rest (the header, what lies past the region) answer at once;
//   QUELIX_STALL_RELEASE  a file whose existence lets every stalled read go on, and every read
//                         after it.
//
// The host asks quelix_stalled_reads() how many reads wait now, and quelix_released_reads() how
// many have gone on after waiting (through dlsym).
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace
{
std::atomic<int> stalled { 0 }, released { 0 };

using ReadFunction = ssize_t (*) (int, void*, size_t);

ReadFunction realRead()
{
    static const auto function = reinterpret_cast<ReadFunction> (::dlsym (RTLD_NEXT, "read"));
    return function;
}

long long setting (const char* name, long long fallback)
{
    const char* text = std::getenv (name);
    return text != nullptr ? std::atoll (text) : fallback;
}

bool isReleased()
{
    static std::atomic<bool> known { false };
    if (known.load())
        return true;

    const char* release = std::getenv ("QUELIX_STALL_RELEASE");
    struct stat info {};
    if (release == nullptr || ::stat (release, &info) == 0)
        known = true;
    return known.load();
}

bool readsStallingRegion (int fd, size_t count)
{
    static const char* path = std::getenv ("QUELIX_STALL_FILE");
    if (path == nullptr || count == 0 || isReleased())
        return false;

    struct stat wanted {}, opened {};
    if (::stat (path, &wanted) != 0 || ::fstat (fd, &opened) != 0 || opened.st_dev != wanted.st_dev || opened.st_ino != wanted.st_ino)
        return false;

    const auto at = (long long) ::lseek (fd, 0, SEEK_CUR);
    static const long long from = setting ("QUELIX_STALL_FROM", 0), to = setting ("QUELIX_STALL_TO", 0);
    return at >= 0 && at < to && at + (long long) count > from;
}

void waitForRelease()
{
    ++stalled;
    while (! isReleased())
    {
        const timespec pause { 0, 5 * 1000 * 1000 };
        ::nanosleep (&pause, nullptr);
    }
    --stalled;
    ++released;
}
} // namespace

extern "C"
{
ssize_t read (int fd, void* buffer, size_t count)
{
    const auto saved = errno;
    if (readsStallingRegion (fd, count))
        waitForRelease();
    errno = saved;
    return realRead() (fd, buffer, count);
}

ssize_t __read_chk (int fd, void* buffer, size_t count, size_t)
{
    return read (fd, buffer, count);
}

__attribute__ ((visibility ("default"))) int quelix_stalled_reads() { return stalled.load(); }
__attribute__ ((visibility ("default"))) int quelix_released_reads() { return released.load(); }
}
