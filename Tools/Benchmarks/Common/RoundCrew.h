#pragma once
// Threads that live for a whole benchmark case and each run one piece of work per timed iteration
// (a "round"), so that making and joining threads stays out of the timing. Plain std::threads: for
// work that needs no engine thread state.

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include <sched.h>

// Spins a little, then gives the processor up: rounds start and end on other threads' stores.
inline void WaitBriefly(unsigned& spins)
{
    if (spins < 1024)
    {
        ++spins;
        __builtin_ia32_pause();
    }
    else
    {
        sched_yield();
    }
}

// Threads that live for the whole case and each run body(index) once per round.
class RoundCrew
{
public:
    RoundCrew(int threads, std::function<void(int)> body) : m_Body(std::move(body))
    {
        for (int index = 0; index < threads; ++index)
            m_Threads.emplace_back([this, index] { Work(index); });
    }
    ~RoundCrew()
    {
        m_Quit.store(true, std::memory_order_release);
        m_Round.fetch_add(1, std::memory_order_acq_rel);
        for (std::thread& thread : m_Threads)
            thread.join();
    }
    RoundCrew(const RoundCrew&) = delete;
    RoundCrew& operator=(const RoundCrew&) = delete;

    void RunRound()
    {
        m_Finished.store(0, std::memory_order_relaxed);
        m_Round.fetch_add(1, std::memory_order_acq_rel);
        unsigned spins = 0;
        while (m_Finished.load(std::memory_order_acquire) != static_cast<int>(m_Threads.size()))
            WaitBriefly(spins);
    }

private:
    void Work(int index)
    {
        std::uint64_t seen = 0;
        for (;;)
        {
            unsigned spins = 0;
            std::uint64_t round = 0;
            while ((round = m_Round.load(std::memory_order_acquire)) == seen)
                WaitBriefly(spins);
            seen = round;
            if (m_Quit.load(std::memory_order_acquire))
                return;
            m_Body(index);
            m_Finished.fetch_add(1, std::memory_order_acq_rel);
        }
    }

    std::function<void(int)> m_Body;
    alignas(64) std::atomic<std::uint64_t> m_Round{0};
    alignas(64) std::atomic<int> m_Finished{0};
    std::atomic<bool> m_Quit{false};
    std::vector<std::thread> m_Threads;
};
