#include "framework/objects/DetachableWorker.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

#include <dlfcn.h>
#include <pthread.h>

namespace vesk
{
// What a worker's thread shares with the worker: its queue, and whether the thread still runs.
// The thread holds it until it ends, so a thread let go never touches the worker.
struct DetachableWorker::Owner::State
{
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Job> jobs;
    bool jobRunning = false;
    bool threadRunning = false;
    // Set when the worker lets go of this state: the thread takes no further job, and calls to
    // the owner end here.
    bool ownerGone = false;
};

namespace
{
std::atomic<int> threadsLetGo { 0 };

// A thread let go may still be inside a read when a host unloads the plug-in, and would return
// into code that is no longer there: the plug-in's shared object is kept loaded for as long as
// the process lives. This is done at once, while no unload is under way (a library being
// unloaded can no longer be kept), once. In a program that is not a shared object (the
// Standalone, the tests) the program's own code never goes, and the call finds nothing to keep.
void keepCodeLoaded()
{
    static std::once_flag once;
    std::call_once (once, [] {
        Dl_info info {};
        if (::dladdr (reinterpret_cast<void*> (&keepCodeLoaded), &info) == 0 || info.dli_fname == nullptr)
            return;

        if (auto* handle = ::dlopen (info.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE))
            ::dlclose (handle); // the mark stays; the count of opens is as it was
    });
}
} // namespace

bool DetachableWorker::Owner::call (const std::function<void()>& function) const
{
    const std::lock_guard<std::mutex> lock (state->mutex);
    if (state->ownerGone)
        return false;
    function();
    return true;
}

DetachableWorker::DetachableWorker (juce::String threadName)
    : state (std::make_shared<Owner::State>()),
      name (std::move (threadName))
{
}

DetachableWorker::~DetachableWorker()
{
    finish (letGoAfterMs);
}

void DetachableWorker::add (Job job)
{
    const std::lock_guard<std::mutex> guard (threadMutex);
    bool start = false;
    {
        const std::lock_guard<std::mutex> lock (state->mutex);
        state->jobs.push_back (std::move (job));
        if (! state->threadRunning)
        {
            state->threadRunning = true;
            start = true;
        }
    }
    state->changed.notify_all();

    if (start)
    {
        // The thread that ran before has left its loop: it is joined at once.
        if (thread.joinable())
            thread.join();
        thread = std::thread (runJobs, state, name);
    }
}

void DetachableWorker::runJobs (std::shared_ptr<Owner::State> state, const juce::String& name)
{
    ::pthread_setname_np (::pthread_self(), name.substring (0, 15).toRawUTF8());
    const Owner owner (state);

    std::unique_lock<std::mutex> lock (state->mutex);
    while (! state->ownerGone && ! state->jobs.empty())
    {
        auto job = std::move (state->jobs.front());
        state->jobs.pop_front();
        state->jobRunning = true;
        lock.unlock();

        job (owner);
        job = nullptr; // what it held goes here, on this thread

        lock.lock();
        state->jobRunning = false;
        state->changed.notify_all();
    }

    // The worker let go of this thread when it gave up the state while the thread still ran.
    const bool letGo = state->ownerGone;
    state->threadRunning = false;
    state->changed.notify_all();
    lock.unlock();

    if (letGo)
        --threadsLetGo;
}

bool DetachableWorker::isBusy() const
{
    const std::lock_guard<std::mutex> lock (state->mutex);
    return state->jobRunning || ! state->jobs.empty();
}

bool DetachableWorker::waitUntilIdle (int timeoutMs) const
{
    std::unique_lock<std::mutex> lock (state->mutex);
    const auto idle = [this] { return ! state->jobRunning && state->jobs.empty(); };
    if (timeoutMs < 0)
    {
        state->changed.wait (lock, idle);
        return true;
    }
    return state->changed.wait_for (lock, std::chrono::milliseconds (timeoutMs), idle);
}

bool DetachableWorker::finish (int timeoutMs)
{
    const std::lock_guard<std::mutex> guard (threadMutex);
    std::deque<Job> dropped;
    bool ended = false;
    {
        std::unique_lock<std::mutex> lock (state->mutex);
        dropped.swap (state->jobs);
        const auto threadEnded = [this] { return ! state->threadRunning; };
        if (timeoutMs < 0)
            state->changed.wait (lock, threadEnded);
        else
            state->changed.wait_for (lock, std::chrono::milliseconds (timeoutMs), threadEnded);

        ended = ! state->threadRunning;
        state->ownerGone = true;
        if (! ended)
            ++threadsLetGo;
    }

    // What the dropped jobs held goes here, on the owner's thread and outside the lock.
    dropped.clear();

    if (ended)
    {
        if (thread.joinable())
            thread.join();
    }
    else
    {
        keepCodeLoaded();
        thread.detach();
    }

    // Jobs added from now on run on a new thread, with a state of their own.
    state = std::make_shared<Owner::State>();
    return ended;
}

int DetachableWorker::getNumThreadsLetGo()
{
    return threadsLetGo.load();
}
} // namespace vesk
