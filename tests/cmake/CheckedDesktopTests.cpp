// JUCE's desktop asked for by many threads at once before it exists, as a host that builds a
// plug-in's first instances on threads of its own asks for it through their command managers:
// one desktop is made, and every thread gets that one. (Each test runs in a program of its own,
// where nothing has asked for the desktop before.)
#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
TEST (CheckedDesktop, IsMadeOnceWhenManyThreadsAskForItFirst)
{
    constexpr int numThreads = 8;
    std::atomic<int> waiting { 0 };
    std::atomic<bool> go { false };
    std::vector<juce::Desktop*> seen ((size_t) numThreads, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < numThreads; ++t)
        threads.emplace_back ([&, t] {
            ++waiting;
            while (! go)
                std::this_thread::yield();
            seen[(size_t) t] = &juce::Desktop::getInstance();
        });
    while (waiting < numThreads)
        std::this_thread::yield();
    go = true;
    for (auto& thread : threads)
        thread.join();

    auto* desktop = &juce::Desktop::getInstance();
    for (auto* d : seen)
        EXPECT_EQ (d, desktop);
}
} // namespace
