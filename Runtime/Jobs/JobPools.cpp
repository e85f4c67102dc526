#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Jobs/JobGroup.h"
#include "Runtime/Threads/AtomicStack.h"

namespace
{
AtomicStack* s_GroupPool = nullptr;
AtomicStack* s_EntryPool = nullptr;

// A worker's own stock of released records, one for groups and one for entries. Every job returns
// its entry (and every finished group its node), and with all workers pushing onto the shared
// pool one by one its top would change hands on every job; a worker keeps what it releases, takes
// from that first, and hands the rest to the pool a batch at a time.
class WorkerCache
{
public:
    static constexpr int kBatch = 32;

    bool IsEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled) { m_Enabled = enabled; }

    AtomicNode* Take()
    {
        AtomicNode* node = m_First;
        if (node != nullptr)
        {
            m_First = node->Next();
            if (m_First == nullptr)
                m_Last = nullptr;
            --m_Count;
        }
        return node;
    }
    void Give(AtomicNode* node, AtomicStack* pool)
    {
        node->SetNext(m_First);
        if (m_First == nullptr)
            m_Last = node;
        m_First = node;
        if (++m_Count >= kBatch)
            Flush(pool);
    }
    void Flush(AtomicStack* pool)
    {
        if (m_First != nullptr)
            pool->PushAll(m_First, m_Last);
        m_First = nullptr;
        m_Last = nullptr;
        m_Count = 0;
    }

private:
    bool m_Enabled = false;
    int m_Count = 0;
    AtomicNode* m_First = nullptr;
    AtomicNode* m_Last = nullptr;
};

thread_local WorkerCache s_WorkerGroups;
thread_local WorkerCache s_WorkerEntries;

AtomicNode* Take(WorkerCache& cache, AtomicStack* pool)
{
    AtomicNode* node = cache.Take();
    return node != nullptr ? node : pool->Pop();
}

void Give(WorkerCache& cache, AtomicStack* pool, AtomicNode* node)
{
    if (cache.IsEnabled())
        cache.Give(node, pool);
    else
        pool->Push(node);
}
} // namespace

void BeginWorkerJobPoolCache()
{
    s_WorkerGroups.SetEnabled(true);
    s_WorkerEntries.SetEnabled(true);
}

void EndWorkerJobPoolCache()
{
    s_WorkerGroups.Flush(s_GroupPool);
    s_WorkerGroups.SetEnabled(false);
    s_WorkerEntries.Flush(s_EntryPool);
    s_WorkerEntries.SetEnabled(false);
}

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
    AtomicNode* node = Take(s_WorkerGroups, s_GroupPool);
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
    Give(s_WorkerGroups, s_GroupPool, group->node);
}

JobEntry* AcquireJobEntries(int count, JobGroup* group, JobEntry*& last)
{
    JobEntry* first = nullptr;
    last = nullptr;
    for (int i = 0; i < count; ++i)
    {
        JobEntry* entry = static_cast<JobEntry*>(Take(s_WorkerEntries, s_EntryPool));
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
    Give(s_WorkerEntries, s_EntryPool, entry);
}
