#include "Runtime/BaseClasses/EventManager.h"

#include <new>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/MemoryPool.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Logging/LogAssert.h"

static_assert(sizeof(EventNode) <= 32, "event nodes fit the pool's 32-byte blocks");

namespace
{
EventManager* s_EventManager = nullptr;
constexpr int kEventNodeBlockSize = 32;
constexpr int kEventPoolAllocationSize = 4096;
// Walks remember their starting nodes here; only longer lists take temporary memory.
constexpr size_t kWalkStackNodes = 32;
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
    while (head != nullptr)
    {
        EventNode* next = head->next;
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
    // The starting nodes are remembered apart from their links: a listener may unlink any of them,
    // which rewrites its predecessor's link, and the walk must still visit and release each one.
    EventNode* stackNodes[kWalkStackNodes];
    dynamic_array<EventNode*> heapNodes(kMemTempAlloc);
    EventNode** nodes = stackNodes;
    size_t count = 0;
    for (EventNode* node = head; node != nullptr; node = node->next)
        ++count;
    if (count > kWalkStackNodes)
    {
        if (!heapNodes.resize(count))
        {
            ErrorString("An object event could not be delivered: out of temporary memory.");
            return;
        }
        nodes = heapNodes.data();
    }
    size_t index = 0;
    for (EventNode* node = head; node != nullptr; node = node->next)
    {
        EventManager::Retain(node);
        nodes[index++] = node;
    }
    for (size_t i = 0; i < count; ++i)
    {
        EventNode* node = nodes[i];
        if (EventManager::IsLinked(node))
            node->callback(node->userData, sender, eventType);
        s_EventManager->Release(node);
    }
}
