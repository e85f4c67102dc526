#pragma once
// The busy-wait hint of the lock-free code: every loop that waits for another thread's store
// without blocking calls SpinPause once per round, which lets the sibling hyper-thread run and
// keeps the core from flooding the memory bus while it spins.

#include <immintrin.h>

#include <cstddef>

// Words that different threads write often go on cache lines of their own, so that a write to one
// does not take the line holding another away from the threads reading it.
constexpr std::size_t kCacheLineSize = 64;

inline void SpinPause()
{
    _mm_pause();
}

// The wait after a failed compare-exchange: another thread holds the line, and pausing a little,
// twice as long after each failure up to a bound, lets it finish instead of every contender
// retrying in lockstep.
class SpinBackoff
{
public:
    void Pause()
    {
        for (int i = 0; i < m_Pauses; ++i)
            SpinPause();
        if (m_Pauses < kMaxPauses)
            m_Pauses *= 2;
    }

private:
    static constexpr int kMaxPauses = 64;
    int m_Pauses = 1;
};
