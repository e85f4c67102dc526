#pragma once
// Per-object event lists: singly linked lists of small reference-counted listener nodes taken
// from one fixed-size pool. A walk calls the listeners linked when it starts, in list order, and
// allocates nothing: listeners may add or remove themselves or others while it runs (added ones
// wait for the next walk, removed ones are not called), raise events again, or destroy the sender.
// Main thread only: the pool is not thread-safe and the lists take no lock.

#include <atomic>
#include <cstdint>

class Object;
class MemoryPool;

typedef void EventCallback(void* userData, Object* sender, std::int32_t eventType);

enum ObjectEventType : std::int32_t
{
    kBecameVisibleEvent = 0,
    kBecameInvisibleEvent = 1,
    kWillDestroyEvent = 2,
    kAnimatorClearEvent = 3,
};

struct EventNode
{
    void* userData;
    EventNode* next;
    EventCallback* callback;             // null once unlinked
    std::atomic<std::int32_t> refCount; // 1 while linked; +1 per walk that holds the node
};

class EventManager
{
public:
    // A node from the pool with count 1, or null when the pool could not grow.
    EventNode* AcquireNode(EventCallback* callback, void* userData);
    static void Retain(EventNode* node) { node->refCount.fetch_add(1, std::memory_order_relaxed); }
    void Release(EventNode* node);
    static bool IsLinked(const EventNode* node) { return node->callback != nullptr; }
    // Unlinks and releases every node of a list.
    void ReleaseList(EventNode* head);

    explicit EventManager(MemoryPool* pool) : m_Pool(pool) {}
    MemoryPool* GetPool() const { return m_Pool; }

private:
    MemoryPool* m_Pool;
};

// The process-wide pool "EventManager" (32-byte blocks, 4,096-byte units); null outside the
// object model's run-time initialisation and clean-up. Creation is false when memory ran out.
bool CreateEventManager();
void DestroyEventManager();
EventManager* GetEventManager();

// List operations on a head pointer (an object's m_EventList).
bool AddEventToList(EventNode*& head, EventCallback* callback, void* userData);
// Unlinks and releases the first node from the front matching both; no match does nothing.
void RemoveEventFromList(EventNode*& head, EventCallback* callback, void* userData);
bool ListHasEvent(const EventNode* head, EventCallback* callback, void* userData);
// Calls every listener linked when the walk starts, in list order, with sender and eventType.
void InvokeEventList(EventNode* head, Object* sender, std::int32_t eventType);
