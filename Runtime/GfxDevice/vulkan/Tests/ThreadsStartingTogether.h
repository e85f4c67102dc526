#pragma once
// Test helper: runs body(t) for t in [0, count) on that many threads, each waiting until all are
// running before it calls its body, so that they race for what they ask; returns once all ended.

#include <atomic>
#include <thread>
#include <vector>

template <class Body>
void RunOnThreadsStartingTogether(int count, Body body)
{
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < count; ++t)
        threads.emplace_back(
            [&, t]
            {
                ++ready;
                while (ready.load() < count)
                    std::this_thread::yield();
                body(t);
            });
    for (std::thread& thread : threads)
        thread.join();
}
