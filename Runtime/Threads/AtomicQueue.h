#pragma once
// A lock-free multi-producer, multi-consumer first-in-first-out queue of caller-owned AtomicNodes.
// The head node is always a dummy whose payload is not part of the queue. Dequeue hands back the
// old dummy carrying the payload of the node behind it, which stays queued as the new dummy: the
// payload moves one node backwards, so users keep what they need in the payload words and never
// rely on node identity. Between a producer's tail exchange and its link store a consumer may find
// the queue momentarily empty; an empty answer means "no work for the moment".
// The queue allocates only its first dummy node (with its label); drain it before destroying it.

#include <atomic>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Threads/AtomicNode.h"
#include "Runtime/Threads/AtomicWord128.h"
#include "Runtime/Threads/SpinPause.h"

class alignas(kCacheLineSize) AtomicQueue
{
public:
    AtomicQueue() = default;
    AtomicQueue(const AtomicQueue&) = delete;
    AtomicQueue& operator=(const AtomicQueue&) = delete;

    // In-place set-up and tear-down. Initialize allocates the dummy node with label and returns
    // false (with an error reported) when it cannot; Destroy frees the tail node with that label.
    bool Initialize(MemLabelIdentifier label);
    void Destroy();

    void Enqueue(AtomicNode* node) { EnqueueAll(node, node); }
    // Enqueues a chain already linked from first to last.
    void EnqueueAll(AtomicNode* first, AtomicNode* last);
    // A node carrying the oldest payload, or null when the queue is (momentarily) empty.
    AtomicNode* Dequeue();
    bool IsEmpty() const;

private:
    // Consumers change the head and producers the tail: one line each.
    AtomicWord128 m_Head;
    alignas(kCacheLineSize) std::atomic<AtomicNode*> m_Tail{nullptr};
    MemLabelIdentifier m_Label = kMemThread;
};

// Null, with an error reported, when memory runs out.
AtomicQueue* CreateAtomicQueue(MemLabelIdentifier label);
// Frees the dummy with the queue's own label and the queue object with the given one.
void DestroyAtomicQueue(AtomicQueue* queue, MemLabelIdentifier label);
