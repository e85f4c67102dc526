#include "Runtime/Threads/AtomicStack.h"

#include "Runtime/Allocator/MemoryMacros.h"

void AtomicStack::PushAll(AtomicNode* first, AtomicNode* last)
{
    for (;;)
    {
        AtomicWord128::Value top = m_Top.Load();
        last->SetNext(static_cast<AtomicNode*>(top.pointer));
        if (m_Top.CompareExchange(top, {first, top.tag + 1}))
            return;
    }
}

AtomicNode* AtomicStack::Pop()
{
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
    return MOXEL_NEW(AtomicStack, kMemThread);
}

void DestroyAtomicStack(AtomicStack* stack)
{
    MOXEL_DELETE(stack, kMemThread);
}
