#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Jobs/JobGroup.h"
#include "Runtime/Threads/AtomicStack.h"

namespace
{
AtomicStack* s_GroupPool = nullptr;
AtomicStack* s_EntryPool = nullptr;
} // namespace

bool CreateJobPools()
{
    if (s_GroupPool == nullptr)
        s_GroupPool = CreateAtomicStack();
    if (s_EntryPool == nullptr)
        s_EntryPool = CreateAtomicStack();
    return s_GroupPool != nullptr && s_EntryPool != nullptr;
}

bool JobPoolsExist()
{
    return s_GroupPool != nullptr && s_EntryPool != nullptr;
}

void DestroyJobPools()
{
    if (s_GroupPool != nullptr)
    {
        for (AtomicNode* node = s_GroupPool->PopAll(); node != nullptr;)
        {
            AtomicNode* next = node->Next();
            MOXEL_DELETE(static_cast<JobGroup*>(node->GetData(0)), kMemThread);
            MOXEL_DELETE(node, kMemThread);
            node = next;
        }
        DestroyAtomicStack(s_GroupPool);
        s_GroupPool = nullptr;
    }
    if (s_EntryPool != nullptr)
    {
        for (AtomicNode* node = s_EntryPool->PopAll(); node != nullptr;)
        {
            AtomicNode* next = node->Next();
            MOXEL_DELETE(static_cast<JobEntry*>(node), kMemThread);
            node = next;
        }
        DestroyAtomicStack(s_EntryPool);
        s_EntryPool = nullptr;
    }
}

JobGroup* AcquireJobGroup()
{
    JobGroup* group;
    AtomicNode* node = s_GroupPool->Pop();
    if (node != nullptr)
    {
        group = static_cast<JobGroup*>(node->GetData(0));
    }
    else
    {
        node = MOXEL_NEW(AtomicNode, kMemThread);
        group = MOXEL_NEW(JobGroup, kMemThread);
        if (node == nullptr || group == nullptr)
        {
            MOXEL_DELETE(node, kMemThread);
            MOXEL_DELETE(group, kMemThread);
            return nullptr;
        }
        node->SetData(0, group);
    }
    group->node = node;
    node->SetNext(nullptr);
    group->count.store(0, std::memory_order_relaxed);
    group->lastJob = nullptr;
    group->completionFunc = nullptr;
    group->completionUserData = nullptr;
    group->dependsOn = nullptr;
    group->dependsOnVersion = 0;
    return group;
}

void ReleaseJobGroup(JobGroup* group)
{
    s_GroupPool->Push(group->node);
}

JobEntry* AcquireJobEntries(int count, JobGroup* group, JobEntry*& last)
{
    JobEntry* first = nullptr;
    last = nullptr;
    for (int i = 0; i < count; ++i)
    {
        JobEntry* entry = static_cast<JobEntry*>(s_EntryPool->Pop());
        if (entry == nullptr)
            entry = MOXEL_NEW(JobEntry, kMemThread);
        if (entry == nullptr)
        {
            while (first != nullptr)
            {
                JobEntry* next = first->NextEntry();
                ReleaseJobEntry(first);
                first = next;
            }
            last = nullptr;
            return nullptr;
        }
        entry->group = group;
        entry->SetNext(nullptr);
        if (last == nullptr)
            first = entry;
        else
            last->SetNext(entry);
        last = entry;
    }
    return first;
}

void ReleaseJobEntry(JobEntry* entry)
{
    s_EntryPool->Push(entry);
}
