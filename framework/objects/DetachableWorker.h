#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace vesk
{
// A thread of our own that runs jobs one after the other: work that reads files away from the
// threads that must not wait for it. A read from a share that has stopped answering may not
// return for minutes, and nothing can end it from outside: a thread killed inside a read unwinds
// through code that was not written for it once the read returns, and ends the process. So no
// thread here is ever killed. A job owns all it touches (what its closure holds, by shared
// pointers) and asks a stop flag of its own between reads, and its owner never waits for it
// beyond a bound it chooses: finish() waits that long and then lets the thread go. A thread let
// go ends on its own once its read returns, touching nothing of its owner; the plug-in's code is
// kept loaded from then on, so that the thread has code to return into even after a host has
// unloaded the plug-in.
class DetachableWorker
{
public:
    // How long an owner that goes away waits for a job it has asked to stop before it lets the
    // job's thread go. A job that asks its flag between reads stops within one read, far sooner,
    // unless that read is stalled.
    static constexpr int letGoAfterMs = 100;

    // What a job is handed: the way to reach its owner while the owner still wants to hear of it.
    class Owner
    {
    public:
        // Runs call (quick: no file work, no wait for another thread) while the job's worker has
        // been neither finished nor destroyed since the job began, so that the owner is still
        // there; answers whether it ran. finish() and the destructor wait for a call under way.
        bool call (const std::function<void()>& call) const;

    private:
        friend class DetachableWorker;
        struct State;
        explicit Owner (std::shared_ptr<State> s) : state (std::move (s)) {}
        std::shared_ptr<State> state;
    };

    using Job = std::function<void (const Owner&)>;

    // The thread takes the name when it starts (as the system shows it: 15 bytes at most).
    explicit DetachableWorker (juce::String threadName);

    // finish (letGoAfterMs).
    ~DetachableWorker();

    // Queues a job. It runs on the worker's thread, which is started when none runs. Safe on any
    // thread; the others are the owner's.
    void add (Job job);

    // Whether a job runs or waits to.
    bool isBusy() const;

    // Drops the jobs that wait, then waits for the one that runs (which its owner has asked to
    // stop) at most timeoutMs (-1: for as long as it takes). Answers true when the thread has
    // ended by then; otherwise the thread is let go (see above) and the answer is false. Either
    // way no job begun before hears of its owner afterwards (Owner::call), and a job added later
    // runs on a new thread.
    bool finish (int timeoutMs);

    // Waits at most timeoutMs for every job, the ones that wait included, to end; nothing is
    // dropped or let go. Answers whether the worker is idle.
    bool waitUntilIdle (int timeoutMs) const;

    // The threads let go that are still running (in this process, over all workers).
    static int getNumThreadsLetGo();

private:
    // The thread's loop: the jobs of state, one after the other, until none is left or the
    // worker lets go of state.
    static void runJobs (std::shared_ptr<Owner::State> state, const juce::String& name);

    std::shared_ptr<Owner::State> state;
    // Held while a job is added and while the worker finishes: the state and the thread change
    // only under it.
    std::mutex threadMutex;
    std::thread thread;
    const juce::String name;

    JUCE_DECLARE_NON_COPYABLE (DetachableWorker)
};
} // namespace vesk
