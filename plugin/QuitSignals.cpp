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
constexpr int quitSignals[] = { SIGINT, SIGTERM, SIGHUP };

// Where the program stands, as the handler and the message thread see it: running, asked to quit,
// its state kept, or (the signal's number, negated) asked to end by a second signal before its
// state was kept.
constexpr int running = 0, quitAsked = 1, stateIsKept = 2;
std::atomic<int> phase { running };
static_assert (std::atomic<int>::is_always_lock_free, "the handler changes it");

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

// Ends the process as the system does for the signal by default. In a handler, where the signal
// is blocked, it ends the process as the handler returns.
void endBy (int signal)
{
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset (&byDefault.sa_mask);
    ::sigaction (signal, &byDefault, nullptr);
    ::raise (signal);
}

extern "C" void onQuitSignal (int signal)
{
    // Only what is safe in a handler: atomic operations that take no lock, a write that never
    // blocks (a full pipe already holds a request) and the signal's default action, with errno
    // kept for the code the signal interrupted.
    const auto savedErrno = errno;
    auto now = phase.load();
    for (;;)
    {
        if (now == running)
        {
            if (phase.compare_exchange_weak (now, quitAsked))
            {
                const char byte = 1;
                [[maybe_unused]] const auto written = ::write (writeEnd.load(), &byte, 1);
                break;
            }
        }
        else if (now == quitAsked)
        {
            // Ends the program once its state is kept.
            if (phase.compare_exchange_weak (now, -signal))
                break;
        }
        else
        {
            if (now == stateIsKept)
                endBy (signal);
            break;
        }
    }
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
    phase = running;
    juce::LinuxEventLoop::registerFdCallback (readEnd, [this] (int fd) {
        drain (fd);
        onSignal();
    });

    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size (quitSignals); ++i)
        ::sigaction (quitSignals[i], &action, &replaced[i]);
}

void QuitSignals::stateKept()
{
    if (const auto before = phase.exchange (stateIsKept); before < 0)
    {
        endBy (-before);
        // Reached only where this thread blocks the signal.
        ::_exit (128 - before);
    }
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
