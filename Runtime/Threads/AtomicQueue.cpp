#include "Runtime/Threads/AtomicQueue.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"

bool AtomicQueue::Initialize(MemLabelIdentifier label)
{
    m_Label = label;
    AtomicNode* dummy = MOXEL_NEW(AtomicNode, label);
    if (dummy == nullptr)
    {
        ReportLogMessage("Could not allocate the first node of a lock-free queue.", 0, __FILE__, __LINE__,
                         kLogModeError, 0, 0, 0);
        return false;
    }
    m_Head.StorePrivate(dummy, 0);
    m_Tail.store(dummy, std::memory_order_release);
    return true;
}

void AtomicQueue::Destroy()
{
    MOXEL_DELETE(m_Tail.exchange(nullptr, std::memory_order_acq_rel), m_Label);
    m_Head.StorePrivate(nullptr, 0);
}

void AtomicQueue::EnqueueAll(AtomicNode* first, AtomicNode* last)
{
    last->SetNext(nullptr);
    // The exchange orders producers; consumers see the chain once the link below is stored.
    AtomicNode* previous = m_Tail.exchange(last, std::memory_order_acq_rel);
    previous->SetNext(first);
}

AtomicNode* AtomicQueue::Dequeue()
{
    SpinBackoff backoff;
    for (;;)
    {
        AtomicWord128::Value head = m_Head.Load();
        AtomicNode* dummy = static_cast<AtomicNode*>(head.pointer);
        AtomicNode* next = dummy->Next();
        if (next == nullptr)
            return nullptr;
        void* data[AtomicNode::kDataWords];
        for (int i = 0; i < AtomicNode::kDataWords; ++i)
            data[i] = next->GetData(i);
        if (!m_Head.CompareExchange(head, {next, head.tag + 1}))
        {
            backoff.Pause();
            continue;
        }
        // next stays queued as the new dummy; the old dummy carries its payload out.
        for (int i = 0; i < AtomicNode::kDataWords; ++i)
            dummy->SetData(i, data[i]);
        return dummy;
    }
}

bool AtomicQueue::IsEmpty() const
{
    return static_cast<AtomicNode*>(m_Head.LoadPointer())->Next() == nullptr;
}

AtomicQueue* CreateAtomicQueue(MemLabelIdentifier label)
{
    AtomicQueue* queue = MOXEL_NEW(AtomicQueue, label);
    if (queue == nullptr)
        return nullptr;
    if (!queue->Initialize(label))
    {
        MOXEL_DELETE(queue, label);
        return nullptr;
    }
    return queue;
}

void DestroyAtomicQueue(AtomicQueue* queue, MemLabelIdentifier label)
{
    if (queue == nullptr)
        return;
    queue->Destroy();
    MOXEL_DELETE(queue, label);
}
