#pragma once

#include <atomic>
#include <functional>
#include <thread>

namespace vesk::test
{
// Runs step (with 0 to steps - 1) on a thread of its own while this thread runs turn over and
// over until the last step is done; answers the number of turns. Each step is followed by a wait
// until a turn has ended since the step began, so the two threads overlap to the last step: a
// lock both take is not fair, and would otherwise let one of them take it again and again while
// the other waits.
inline int overlapTurns (int steps, const std::function<void (int)>& step, const std::function<void()>& turn)
{
    std::atomic<int> turns { 0 };
    std::atomic<bool> stepping { true };

    std::thread worker ([&] {
        for (int i = 0; i < steps; ++i)
        {
            const int before = turns.load();
            step (i);
            while (turns.load() == before)
                std::this_thread::yield();
        }
        stepping = false;
    });

    while (stepping)
    {
        turn();
        ++turns;
    }
    worker.join();
    return turns.load();
}
} // namespace vesk::test
