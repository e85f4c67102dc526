#include "Runtime/BaseClasses/EventManager.h"

#include <new>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/MemoryPool.h"
#include "Runtime/Logging/LogAssert.h"

static_assert(sizeof(EventNode) <= 32, "event nodes fit the pool's 32-byte blocks");

namespace
{
EventManager* s_EventManager = nullptr;
constexpr int kEventNodeBlockSize = 32;
constexpr int kEventPoolAllocationSize = 4096;

// A walk in progress holds one node: the one whose listener it calls, and then the next it goes
// to. Walks nest when a listener raises another event; the innermost is first in this chain of
// records, which live in the walks' own stack frames (main thread only, as the lists are).
struct EventWalk
{
    EventNode* current;
    EventWalk* outer;
};
EventWalk* s_InnermostWalk = nullptr;

// A node unlinked while a walk holds it keeps its link, so that the walk can go on from it: the
// link must then follow every later removal of the node it points to.
void RelinkWalksPast(const EventNode* removed)
{
    for (EventWalk* walk = s_InnermostWalk; walk != nullptr; walk = walk->outer)
    {
        EventNode* held = walk->current;
        if (held != nullptr && !EventManager::IsLinked(held) && held->next == removed)
            held->next = removed->next;
    }
}

bool ListContains(const EventNode* head, const EventNode* wanted)
{
    for (const EventNode* node = head; node != nullptr; node = node->next)
    {
        if (node == wanted)
            return true;
    }
    return false;
}
} // namespace

bool CreateEventManager()
{
    if (s_EventManager != nullptr)
        return true;
    MemoryPool* pool = MOXEL_NEW(MemoryPool, kMemManager, kMemManager, false, "EventManager",
                                 kEventNodeBlockSize, kEventPoolAllocationSize, 16);
    if (pool == nullptr)
    {
        ErrorString("The event manager could not be created.");
        return false;
    }
    s_EventManager = MOXEL_NEW(EventManager, kMemManager, pool);
    if (s_EventManager == nullptr)
    {
        MOXEL_DELETE(pool, kMemManager);
        ErrorString("The event manager could not be created.");
        return false;
    }
    return true;
}

void DestroyEventManager()
{
    if (s_EventManager == nullptr)
        return;
    MemoryPool* pool = s_EventManager->GetPool();
    pool->DeallocateAll();
    MOXEL_DELETE(pool, kMemManager);
    MOXEL_DELETE(s_EventManager, kMemManager);
    s_EventManager = nullptr;
}

EventManager* GetEventManager()
{
    return s_EventManager;
}

EventNode* EventManager::AcquireNode(EventCallback* callback, void* userData)
{
    void* memory = m_Pool->Allocate();
    if (memory == nullptr)
        return nullptr;
    EventNode* node = static_cast<EventNode*>(memory);
    node->userData = userData;
    node->next = nullptr;
    node->callback = callback;
    new (&node->refCount) std::atomic<std::int32_t>(1);
    return node;
}

void EventManager::Release(EventNode* node)
{
    if (node->refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        m_Pool->Deallocate(node);
}

void EventManager::ReleaseList(EventNode* head)
{
    // A walk that holds a node unlinked earlier may point into this list: it ends there instead.
    for (EventWalk* walk = s_InnermostWalk; walk != nullptr; walk = walk->outer)
    {
        EventNode* held = walk->current;
        if (held != nullptr && !IsLinked(held) && held->next != nullptr && ListContains(head, held->next))
            held->next = nullptr;
    }
    // Every node is unlinked before it is released, so that a walk holding one calls nothing more
    // and ends after it.
    while (head != nullptr)
    {
        EventNode* next = head->next;
        head->callback = nullptr;
        head->next = nullptr;
        Release(head);
        head = next;
    }
}

bool AddEventToList(EventNode*& head, EventCallback* callback, void* userData)
{
    EventNode* node = s_EventManager == nullptr ? nullptr : s_EventManager->AcquireNode(callback, userData);
    if (node == nullptr)
    {
        ErrorString("An object event listener could not be added: no event node available.");
        return false;
    }
    node->next = head;
    head = node;
    return true;
}

void RemoveEventFromList(EventNode*& head, EventCallback* callback, void* userData)
{
    EventNode** link = &head;
    while (*link != nullptr)
    {
        EventNode* node = *link;
        if (node->callback == callback && node->userData == userData)
        {
            *link = node->next;
            node->callback = nullptr;
            RelinkWalksPast(node);
            s_EventManager->Release(node);
            return;
        }
        link = &node->next;
    }
}

bool ListHasEvent(const EventNode* head, EventCallback* callback, void* userData)
{
    for (const EventNode* node = head; node != nullptr; node = node->next)
    {
        if (node->callback == callback && node->userData == userData)
            return true;
    }
    return false;
}

void InvokeEventList(EventNode* head, Object* sender, std::int32_t eventType)
{
    if (head == nullptr)
        return;
    // The walk follows the links and holds only the node it is at, so it takes no memory however
    // long the list. Nodes added meanwhile go in front of where it started and are not reached;
    // nodes removed ahead of it are unlinked and so skipped; the node it holds keeps its link, kept
    // true by RelinkWalksPast and ReleaseList, when it is removed itself.
    EventWalk walk = {head, s_InnermostWalk};
    s_InnermostWalk = &walk;
    EventManager::Retain(head);
    while (EventNode* node = walk.current)
    {
        if (EventManager::IsLinked(node))
            node->callback(node->userData, sender, eventType);
        EventNode* next = node->next;
        if (next != nullptr)
            EventManager::Retain(next);
        walk.current = next;
        s_EventManager->Release(node);
    }
    s_InnermostWalk = walk.outer;
}
