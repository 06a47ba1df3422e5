#include "frame/views/EditorMemory.h"

#include <juce_events/juce_events.h>

#include <malloc.h>

#include <atomic>

namespace vesk
{
namespace
{
std::atomic<int> handBacks { 0 };

void handBack()
{
    malloc_trim (0);
    ++handBacks;
}

// glibc keeps what a thread frees resident in the thread's heap arena, for reuse. JUCE renders
// the plug-in's OpenGL editors on one render thread, and the OpenGL driver of a display without
// graphics hardware (Mesa's software driver) compiles its shaders there: an open editor holds
// some 25 MiB in that arena, freed when its context goes, but a few long-lived allocations made
// on the same thread (the driver's own, JUCE's glyph cache) keep the arena's blocks mapped, and
// the freed pages stay resident, up to the most that were ever open at once: sixteen instances
// kept 14 MiB each once all their editors had closed, 23 MiB after four rounds of opening and
// closing them. In software the windows' images stay so in the main arena, 2 MiB an editor.
// malloc_trim hands the free pages of every arena back. It asks the system once for each free
// block, which costs tens of milliseconds where that makes every processor of the machine flush
// its address cache, so editors closed one after the other (a host checking its plug-ins, a
// person closing windows) are handed back once, a moment after the last, off the message thread.
//
// When JUCE shuts down what is left goes back at once: a restart of JUCE closes its display, the
// driver ends the threads it keeps for the display and makes new ones for the next, the threads
// then take the free arenas in another order, and each restart would keep about 10 MiB more.
class EditorMemory : public juce::DeletedAtShutdown,
                     private juce::Timer,
                     private juce::Thread
{
public:
    EditorMemory() : juce::Thread ("editor memory") {}

    ~EditorMemory() override
    {
        stopTimer();
        waitForThreadToExit (-1);
        clearSingletonInstance();
        handBack();
    }

    void releaseSoon() { startTimer (releaseDelayMs); }
    bool isReleasePending() const { return isTimerRunning() || isThreadRunning(); }

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (EditorMemory)

private:
    // Long enough to take in a host's editor check, short enough that a person sees the memory go
    // once they have closed an editor.
    static constexpr int releaseDelayMs = 1000;

    // The hand-back runs on a thread of its own, so the message thread (the host's editors, the
    // person's clicks) never waits for it. A hand-back still running when the timer fires again
    // is asked again a moment later.
    void timerCallback() override
    {
        if (isThreadRunning())
            return;

        stopTimer();
        startThread (juce::Thread::Priority::low);
    }

    void run() override { handBack(); }
};

JUCE_IMPLEMENT_SINGLETON (EditorMemory)
} // namespace

void releaseEditorMemorySoon()
{
    EditorMemory::getInstance()->releaseSoon();
}

bool isEditorMemoryReleasePending()
{
    auto* memory = EditorMemory::getInstanceWithoutCreating();
    return memory != nullptr && memory->isReleasePending();
}

int getEditorMemoryHandBacks()
{
    return handBacks.load();
}
} // namespace vesk
