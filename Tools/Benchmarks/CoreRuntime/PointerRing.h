#pragma once
// A bounded single-producer single-consumer ring of pointers that hands blocks from one thread to
// another without allocating, so that the transport costs the same whichever heap is measured.
// Exactly one thread pushes and exactly one pops; both wait by spinning while full or empty.

#include <atomic>
#include <cstddef>

#include <sched.h>

// Waits a little longer on each call: a pause while the other side is likely to answer soon,
// then the processor is given up so that a machine with few cores still makes progress.
class SpinBackoff
{
public:
    void Wait()
    {
        if (m_Spins < kPauseSpins)
        {
            ++m_Spins;
            __builtin_ia32_pause();
        }
        else
        {
            sched_yield();
        }
    }

private:
    static constexpr unsigned kPauseSpins = 4096;
    unsigned m_Spins = 0;
};

class PointerRing
{
public:
    static constexpr size_t kCapacity = 1024;

    // Producer side; waits while the ring is full.
    void Push(void* ptr)
    {
        const size_t tail = m_Tail.load(std::memory_order_relaxed);
        if (tail - m_CachedHead == kCapacity)
        {
            SpinBackoff backoff;
            while (tail - (m_CachedHead = m_Head.load(std::memory_order_acquire)) == kCapacity)
                backoff.Wait();
        }
        m_Slots[tail & kMask] = ptr;
        m_Tail.store(tail + 1, std::memory_order_release);
    }

    // Consumer side; waits while the ring is empty. Returns false, with nothing taken, once the
    // ring is empty and stop is set (the producer sets it only after its last push was consumed).
    bool Pop(void*& ptr, const std::atomic<bool>& stop)
    {
        const size_t head = m_Head.load(std::memory_order_relaxed);
        if (head == m_CachedTail)
        {
            SpinBackoff backoff;
            while (head == (m_CachedTail = m_Tail.load(std::memory_order_acquire)))
            {
                if (stop.load(std::memory_order_acquire))
                    return false;
                backoff.Wait();
            }
        }
        ptr = m_Slots[head & kMask];
        m_Head.store(head + 1, std::memory_order_release);
        return true;
    }

private:
    static constexpr size_t kMask = kCapacity - 1;
    static_assert((kCapacity & kMask) == 0, "the capacity must be a power of two");

    // Each index on its own cache line, beside the copy of the other index its owner last read.
    alignas(64) std::atomic<size_t> m_Head{0};
    size_t m_CachedTail = 0;
    alignas(64) std::atomic<size_t> m_Tail{0};
    size_t m_CachedHead = 0;
    alignas(64) void* m_Slots[kCapacity];
};
