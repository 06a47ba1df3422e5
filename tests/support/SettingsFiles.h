#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <poll.h>
#include <string>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Settings files of the stand-alone program shaped for its reading, and a file swapped in under
// its reader.
namespace settings_files
{
struct Form
{
    const char* what;
    std::string bytes;
};

// Settings in JUCE's XML form holding the given VALUE elements, whose root's start tag ends past
// the first 8,192 bytes (all that JUCE's settings class reads to find the root) in each way a
// file may put it there, and one whose tag holds a character cut by that byte: "é" as its
// 8,192nd and 8,193rd bytes.
inline std::vector<Form> rootEndingPastTheFirst8192Bytes (const std::string& values)
{
    const std::string padding (9000, 'x');
    const std::string body = ">" + values + "</PROPERTIES>";
    const std::string root = "<PROPERTIES";
    const std::string noted = root + " note=\"";
    return {
        { "9,000 bytes of white space before the root", std::string (9000, ' ') + root + body },
        { "a comment of 9,000 bytes before the root", "<!--" + padding + "-->" + root + body },
        { "a processing instruction of 9,000 bytes", "<?xml version=\"1.0\"?><?note " + padding + "?>" + root + body },
        { "a root attribute of 9,000 bytes", noted + padding + "\"" + body },
        { "a character cut by byte 8,192 in the root's tag",
          noted + std::string (8191 - noted.size(), 'x') + "\xc3\xa9\"" + body },
    };
}

// Renames replacement over path the first time a reader closes the file it read there, as
// another program could right after a check of the file: whoever reads the path again reads the
// file swapped in. Watched on a thread of its own from construction to destruction.
class SwapAfterFirstRead
{
public:
    SwapAfterFirstRead (const juce::File& path, const juce::File& replacement)
        : name (path.getFileName().toStdString()), from (replacement.getFullPathName().toStdString()),
          to (path.getFullPathName().toStdString())
    {
        fd = ::inotify_init1 (IN_CLOEXEC | IN_NONBLOCK);
        if (fd >= 0 && ::inotify_add_watch (fd, path.getParentDirectory().getFullPathName().toRawUTF8(), IN_CLOSE_NOWRITE) >= 0)
            watcher = std::thread ([this] { watch(); });
    }

    ~SwapAfterFirstRead()
    {
        stop = true;
        if (watcher.joinable())
            watcher.join();
        if (fd >= 0)
            ::close (fd);
    }

    bool isWatching() const { return watcher.joinable(); }
    bool hasSwapped() const { return swapped; }

private:
    void watch()
    {
        while (! stop && ! swapped)
        {
            pollfd in { fd, POLLIN, 0 };
            if (::poll (&in, 1, 20) <= 0)
                continue;
            alignas (inotify_event) char buffer[4096];
            const auto got = ::read (fd, buffer, sizeof (buffer));
            for (ssize_t at = 0; at < got;)
            {
                const auto* event = reinterpret_cast<const inotify_event*> (buffer + at);
                if (! swapped && event->len > 0 && name == event->name)
                    swapped = std::rename (from.c_str(), to.c_str()) == 0;
                at += (ssize_t) (sizeof (inotify_event) + event->len);
            }
        }
    }

    const std::string name, from, to;
    int fd = -1;
    std::atomic<bool> stop { false }, swapped { false };
    std::thread watcher;
};

// Limits the size of every file this process (and a program it starts meanwhile) writes, as a
// full disk would: a write past the limit fails (EFBIG) instead of raising SIGXFSZ.
class FileSizeLimit
{
public:
    explicit FileSizeLimit (rlim_t bytes)
    {
        ::getrlimit (RLIMIT_FSIZE, &saved);
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        rlimit limit = saved;
        limit.rlim_cur = bytes;
        ::setrlimit (RLIMIT_FSIZE, &limit);
    }

    ~FileSizeLimit()
    {
        ::setrlimit (RLIMIT_FSIZE, &saved);
        std::signal (SIGXFSZ, previousHandler);
    }

private:
    rlimit saved {};
    void (*previousHandler) (int) = nullptr;
};
} // namespace settings_files
