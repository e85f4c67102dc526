#include "Runtime/Threads/AtomicStack.h"

#include <new>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Threads/SpinPause.h"

void AtomicStack::PushAll(AtomicNode* first, AtomicNode* last)
{
    SpinBackoff backoff;
    for (;;)
    {
        AtomicWord128::Value top = m_Top.Load();
        last->SetNext(static_cast<AtomicNode*>(top.pointer));
        if (m_Top.CompareExchange(top, {first, top.tag + 1}))
            return;
        backoff.Pause();
    }
}

AtomicNode* AtomicStack::Pop()
{
    SpinBackoff backoff;
    for (;;)
    {
        AtomicWord128::Value top = m_Top.Load();
        AtomicNode* node = static_cast<AtomicNode*>(top.pointer);
        if (node == nullptr)
            return nullptr;
        // node may already be taken and recycled by another thread; the tag then moved and the
        // exchange fails, so a stale link read here is never installed.
        if (m_Top.CompareExchange(top, {node->Next(), top.tag + 1}))
            return node;
        backoff.Pause();
    }
}

AtomicNode* AtomicStack::PopAll()
{
    for (;;)
    {
        AtomicWord128::Value top = m_Top.Load();
        if (top.pointer == nullptr)
            return nullptr;
        if (m_Top.CompareExchange(top, {nullptr, top.tag + 1}))
            return static_cast<AtomicNode*>(top.pointer);
    }
}

AtomicStack* CreateAtomicStack()
{
    // A whole cache line: a shared stack's top changes on every push and pop, and nothing else
    // allocated beside it should move with it.
    static_assert(sizeof(AtomicStack) <= kCacheLineSize, "a created stack fits one line");
    void* memory = MOXEL_MALLOC_ALIGNED(kMemThread, kCacheLineSize, kCacheLineSize);
    return memory != nullptr ? new (memory) AtomicStack() : nullptr;
}

void DestroyAtomicStack(AtomicStack* stack)
{
    if (stack == nullptr)
        return;
    stack->~AtomicStack();
    MOXEL_FREE(kMemThread, stack);
}
