#pragma once
// The node of the lock-free stack, queue and tagged list: a link and three payload words. Owners
// allocate nodes 16-byte aligned (usually from a pool) and recycle them; a node must stay readable
// memory while any container may still reach it, because a pop or dequeue may read a node that
// another thread has just taken. The link and payload are atomic words so that such stale reads
// are well defined; relaxed payload access costs nothing over plain loads and stores.

#include <atomic>

struct alignas(16) AtomicNode
{
    static constexpr int kDataWords = 3;

    AtomicNode* Next() const { return m_Next.load(std::memory_order_acquire); }
    void SetNext(AtomicNode* next) { m_Next.store(next, std::memory_order_release); }
    // Swaps the link of a node that no other thread can change and returns the previous link.
    AtomicNode* ExchangeNext(AtomicNode* next) { return m_Next.exchange(next, std::memory_order_acq_rel); }

    void* GetData(int index) const { return m_Data[index].load(std::memory_order_relaxed); }
    void SetData(int index, void* value) { m_Data[index].store(value, std::memory_order_relaxed); }

private:
    std::atomic<AtomicNode*> m_Next{nullptr};
    std::atomic<void*> m_Data[kDataWords] = {};
};

static_assert(sizeof(AtomicNode) == 32, "a node is one link and three payload words");
