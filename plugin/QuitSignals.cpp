#include "plugin/QuitSignals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <iterator>
#include <fcntl.h>
#include <unistd.h>

namespace vesk
{
namespace
{
constexpr int quitSignals[] = { SIGINT, SIGTERM };

// The pipe's writing end, which the handler reads. The pipe is made once and never closed: a
// handler running on another thread as the handlers are restored never writes to a descriptor
// that has meanwhile been closed, or given to another file.
std::atomic<int> writeEnd { -1 };
static_assert (std::atomic<int>::is_always_lock_free, "the handler reads it");

int readEndOfPipe()
{
    static const int readEnd = [] {
        int ends[2];
        if (::pipe2 (ends, O_CLOEXEC | O_NONBLOCK) != 0)
            return -1;
        writeEnd = ends[1];
        return ends[0];
    }();
    return readEnd;
}

struct sigaction replaced[std::size (quitSignals)];

void drain (int fd)
{
    char bytes[64];
    while (::read (fd, bytes, sizeof (bytes)) > 0) {}
}

extern "C" void onQuitSignal (int)
{
    // Only what is safe in a handler: a write that never blocks (a full pipe already holds a
    // request), with errno kept for the code the signal interrupted.
    const auto savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write (writeEnd.load(), &byte, 1);
    errno = savedErrno;
}
} // namespace

QuitSignals::QuitSignals (std::function<void()> callback)
    : onSignal (std::move (callback)), readEnd (readEndOfPipe())
{
    if (readEnd < 0)
        return;

    // A request left from an earlier one's time is not this one's.
    drain (readEnd);
    juce::LinuxEventLoop::registerFdCallback (readEnd, [this] (int fd) {
        drain (fd);
        onSignal();
    });

    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (size_t i = 0; i < std::size (quitSignals); ++i)
        ::sigaction (quitSignals[i], &action, &replaced[i]);
}

QuitSignals::~QuitSignals()
{
    if (readEnd < 0)
        return;

    for (size_t i = 0; i < std::size (quitSignals); ++i)
        ::sigaction (quitSignals[i], &replaced[i], nullptr);
    juce::LinuxEventLoop::unregisterFdCallback (readEnd);
}
} // namespace vesk
