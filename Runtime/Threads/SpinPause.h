#pragma once
// The busy-wait hint of the lock-free code: every loop that waits for another thread's store
// without blocking calls SpinPause once per round, which lets the sibling hyper-thread run and
// keeps the core from flooding the memory bus while it spins.

#include <immintrin.h>

inline void SpinPause()
{
    _mm_pause();
}
